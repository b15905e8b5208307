// A stand-in for the engine embedding library, for testing the Windows host
// under Wine: its view is a plain child window, its "frame" is drawn into a
// memory bitmap, and it writes what it sees to the stand-in log.
// BRIVANA_STANDIN flags: fail-engine, fail-view, engine-message, font-change,
// colour-change, dpi-change.
#include "shell/engine_api.h"
#include "standin_log.h"

#include <windows.h>
#include <shellscalingapi.h>

#include <memory>
#include <string>
#include <vector>

// Defined by the linker at the start of the module this code is linked into, so its address serves
// as that module's HINSTANCE without a DllMain to save it.
extern "C" IMAGE_DOS_HEADER __ImageBase;

struct BvPluginRegistrar_
{
    BvEngine_* engine = nullptr;
    std::string name;
};

// Owned by the view controller once it has been handed to BvViewControllerCreate. Before that, the
// caller frees it with BvEngineDestroy.
struct BvEngine_
{
    // Held by pointer so that a registrar already handed out keeps its address when the vector
    // grows.
    std::vector<std::unique_ptr<BvPluginRegistrar_>> registrars;
    BvNextFrameCallback nextFrame = nullptr;
    void* nextFrameData = nullptr;
    // Points back to the owner and does not own it. Stays null until a view is created, so users
    // must check it.
    BvViewController_* controller = nullptr;
};

struct BvView_
{
    // Null when the view was refused or could not be created, in which case
    // BvViewControllerGetView returns null.
    HWND window = nullptr;
    // The parent Windows reports right after creation, kept so that parented() can tell whether
    // the window has been moved elsewhere since.
    HWND initialParent = nullptr;
};

struct BvViewController_
{
    std::unique_ptr<BvEngine_> engine;
    BvView_ view;
    bool rendered = false;
};

namespace {

constexpr wchar_t kViewClass[] = L"BRIVANA_STANDIN_VIEW";
constexpr UINT kRenderMessage = WM_APP + 1;
// An easily recognised number: the log shows it only if the host passes the ping to
// BvViewControllerHandleTopLevelWindowProc and returns the result it gets there.
constexpr LRESULT kHandledResult = 1234;

UINT pingMessage()
{
    // Windows gives the same number for the same name, so registering once and keeping the result
    // is enough for both the sender and the handler.
    static const UINT message = ::RegisterWindowMessageW(L"BrivanaStandinPing");
    return message;
}

// Writes left, top, width and height rather than the four edges: a rectangle from 100,50 to
// 2020,1130 becomes "100,50,1920,1080".
std::string rectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) + "," +
           std::to_string(r.bottom - r.top);
}

std::string windowRect(HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    return rectText(r);
}

// The view's rectangle in its parent's client coordinates.
std::string childRect(HWND child)
{
    // Two points are mapped because a RECT is laid out as its top-left and bottom-right corners.
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return rectText(r);
}

// True once the view's parent differs from the one recorded at creation. It does not check which
// window the new parent is.
bool parented(const BvView_& view)
{
    return ::GetAncestor(view.window, GA_PARENT) != view.initialParent;
}

// Runs before the next-frame callback, so "visible" tells whether the window was already on screen
// before the host heard of its first frame.
void logFirstFrame(BvViewController_& controller)
{
    HWND view = controller.view.window;
    HWND top = ::GetAncestor(view, GA_ROOT);
    wchar_t title[256] = {};
    ::GetWindowTextW(top, title, int(std::size(title)));
    RECT client{};
    ::GetClientRect(top, &client);
    standinLog("frame visible=" + std::to_string(::IsWindowVisible(top) ? 1 : 0) + " title=" + standinUtf8(title) +
               " window=" + windowRect(top) + " client=" + std::to_string(client.right) + "," +
               std::to_string(client.bottom) + " view=" + childRect(view) +
               " parented=" + std::to_string(parented(controller.view) ? 1 : 0));
}

// What the tests ask the engine to do once the window is up; then the window is closed.
void afterFirstFrame(HWND top, HWND view)
{
    // SendMessageW returns only after the host's window procedure has answered, so each result or
    // reaction is in the log before the next step begins.
    if (standinFlag("engine-message"))
        standinLog("handled-message result=" + std::to_string(::SendMessageW(top, pingMessage(), 0, 0)));
    if (standinFlag("font-change"))
        ::SendMessageW(top, WM_FONTCHANGE, 0, 0);
    if (standinFlag("colour-change"))
        ::SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    if (standinFlag("dpi-change")) {
        // The rectangle Windows would propose for the new DPI: 1920 by 1080 at 100,50. The message
        // carries 144 for both axes, which is 150 % of the usual 96. The sizes logged afterwards
        // show what the host made of it.
        RECT suggested{100, 50, 100 + 1920, 50 + 1080};
        ::SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        RECT client{};
        ::GetClientRect(top, &client);
        standinLog("dpi-changed window=" + windowRect(top) + " client=" + std::to_string(client.right) + "," +
                   std::to_string(client.bottom) + " view=" + childRect(view));
    }
    ::PostMessageW(top, WM_CLOSE, 0, 0);
}

// Draws one frame off screen, then goes through the first-frame sequence in a fixed order: log the
// state before the callback, call it, log the state after it, then send the requested test
// messages and ask the window to close.
void render(BvViewController_& controller)
{
    HWND view = controller.view.window;
    RECT client{};
    ::GetClientRect(view, &client);
    HDC screen = ::GetDC(view);
    HDC memory = ::CreateCompatibleDC(screen);
    // Made compatible with the window's DC, since a new memory DC holds a monochrome bitmap and
    // would yield another one. An empty view still gets a size of one pixel.
    HBITMAP frame = ::CreateCompatibleBitmap(screen, client.right > 0 ? client.right : 1,
                                             client.bottom > 0 ? client.bottom : 1);
    // Selected back before the bitmap is deleted, because GDI does not delete a bitmap that is
    // still selected into a DC.
    HGDIOBJ old = ::SelectObject(memory, frame);
    ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SelectObject(memory, old);
    ::DeleteObject(frame);
    ::DeleteDC(memory);
    ::ReleaseDC(view, screen);

    logFirstFrame(controller);
    BvEngine_* engine = controller.engine.get();
    if (BvNextFrameCallback callback = engine->nextFrame) {
        // Cleared before the call, so the callback fires once and may itself set another without
        // losing it.
        engine->nextFrame = nullptr;
        callback(engine->nextFrameData);
    }
    HWND top = ::GetAncestor(view, GA_ROOT);
    // "normal" means neither minimised nor maximised. Comparing this line with the "frame" line
    // shows whether the callback made the window visible.
    standinLog("shown visible=" + std::to_string(::IsWindowVisible(top) ? 1 : 0) +
               " normal=" + std::to_string(!::IsIconic(top) && !::IsZoomed(top) ? 1 : 0));
    afterFirstFrame(top, view);
}

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Null for the messages that arrive while the window is being created, as createViewWindow
    // stores the pointer only afterwards.
    auto* controller = reinterpret_cast<BvViewController_*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kRenderMessage && controller && !controller->rendered) {
        // Set before render(), which sends messages to the host. A redraw requested from there, or
        // any later one, then no longer starts a second sequence.
        controller->rendered = true;
        render(*controller);
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        // BeginPaint also marks the area as painted. Without it Windows would keep sending
        // WM_PAINT.
        HDC dc = ::BeginPaint(window, &paint);
        ::FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::EndPaint(window, &paint);
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

HWND createViewWindow(int width, int height, BvViewController_* controller)
{
    HINSTANCE module = reinterpret_cast<HINSTANCE>(&__ImageBase);
    WNDCLASSW viewClass{};
    // The class outlives a single view, so a second controller in the same process finds it
    // registered and skips this.
    if (!::GetClassInfoW(module, kViewClass, &viewClass)) {
        viewClass.lpfnWndProc = &viewProcedure;
        viewClass.hInstance = module;
        viewClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        viewClass.lpszClassName = kViewClass;
        ::RegisterClassW(&viewClass);
    }
    // Like a real engine's view: a child that waits, out of sight, for a parent.
    HWND window = ::CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE,
                                    nullptr, module, nullptr);
    if (window)
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
    return window;
}

} // namespace

extern "C" {

BvEngineRef BvEngineCreate(const BvEngineProperties* properties)
{
    // The size is compared before any other field is read, so a caller built with a shorter
    // structure is turned away.
    if (!properties || properties->struct_size < sizeof(BvEngineProperties))
        return nullptr;
    standinLog(std::string("engine assets=") + properties->assets_path + " icu=" + properties->icu_data_path +
               " app=" + properties->aot_library_path +
               " entrypoint=" + (properties->entrypoint ? properties->entrypoint : "(null)"));
    standinLog("argc " + std::to_string(properties->entrypoint_argc));
    // Arguments are written in hex so that spaces, line breaks and non-ASCII bytes cannot break up
    // the log line.
    for (int i = 0; i < properties->entrypoint_argc; ++i)
        standinLog("arg " + std::to_string(i) + " " + standinHex(properties->entrypoint_argv[i]));
    // Checked after logging, so the tests see the arguments even when the engine is told to fail.
    if (standinFlag("fail-engine"))
        return nullptr;
    return new BvEngine_;
}

// Only for an engine that no controller has taken over, as the controller deletes its own.
bool BvEngineDestroy(BvEngineRef engine)
{
    delete engine;
    return true;
}

// Takes ownership of the engine in every case, also when the view fails. Failure is reported not
// by a null controller but by one without a window, which the caller must still destroy.
BvViewControllerRef BvViewControllerCreate(int width, int height, BvEngineRef engine)
{
    standinLog("controller " + std::to_string(width) + " " + std::to_string(height));
    auto controller = std::make_unique<BvViewController_>();
    controller->engine.reset(engine);
    if (!engine || standinFlag("fail-view"))
        return controller.release();
    engine->controller = controller.get();
    controller->view.window = createViewWindow(width, height, controller.get());
    controller->view.initialParent = ::GetAncestor(controller->view.window, GA_PARENT);
    return controller.release();
}

void BvViewControllerDestroy(BvViewControllerRef controller)
{
    if (!controller)
        return;
    standinLog("controller-destroyed");
    // The window goes first: its procedure still reaches the controller through the stored pointer
    // while it handles the destruction messages.
    if (controller->view.window && ::IsWindow(controller->view.window))
        ::DestroyWindow(controller->view.window);
    delete controller;
}

BvEngineRef BvViewControllerGetEngine(BvViewControllerRef controller)
{
    return controller ? controller->engine.get() : nullptr;
}

BvViewRef BvViewControllerGetView(BvViewControllerRef controller)
{
    return controller && controller->view.window ? &controller->view : nullptr;
}

void BvViewControllerForceRedraw(BvViewControllerRef controller)
{
    standinLog("redraw");
    // Posted, not sent, so the frame is rendered later from the message loop and not inside the
    // host's call.
    if (controller && controller->view.window)
        ::PostMessageW(controller->view.window, kRenderMessage, 0, 0);
}

// Claims only the ping. For any other message, result is left untouched and the host carries on
// with its own handling.
bool BvViewControllerHandleTopLevelWindowProc(BvViewControllerRef, void*, unsigned int message, uintptr_t, intptr_t,
                                              intptr_t* result)
{
    if (message != pingMessage())
        return false;
    *result = kHandledResult;
    return true;
}

void* BvViewGetNativeWindow(BvViewRef view)
{
    return view ? view->window : nullptr;
}

// The registrar belongs to the engine and dies with it. Each call makes a new one, even for a name
// asked for before.
BvPluginRegistrarRef BvEngineGetRegistrarForPlugin(BvEngineRef engine, const char* pluginName)
{
    if (!engine || !pluginName)
        return nullptr;
    standinLog(std::string("registrar ") + pluginName);
    auto registrar = std::make_unique<BvPluginRegistrar_>();
    registrar->engine = engine;
    registrar->name = pluginName;
    engine->registrars.push_back(std::move(registrar));
    return engine->registrars.back().get();
}

void BvPluginRegistrarRegister(BvPluginRegistrarRef registrar)
{
    if (!registrar)
        return;
    // Logs whether the view already had its new parent when the plugin was registered, which lets
    // the tests check that order.
    const BvViewController_* controller = registrar->engine->controller;
    const bool viewParented = controller && parented(controller->view);
    standinLog("register " + registrar->name + " parented=" + std::to_string(viewParented ? 1 : 0));
}

void BvEngineSetNextFrameCallback(BvEngineRef engine, BvNextFrameCallback callback, void* userData)
{
    if (!engine)
        return;
    standinLog("next-frame-callback");
    engine->nextFrame = callback;
    engine->nextFrameData = userData;
}

void BvEngineReloadSystemFonts(BvEngineRef)
{
    standinLog("reload-fonts");
}

unsigned int BvGetDpiForMonitor(void* monitor)
{
    UINT x = 0;
    UINT y = 0;
    unsigned dpi = 96;
    // Without a monitor, or when the query fails, the screen's own horizontal DPI is used instead.
    if (monitor && ::GetDpiForMonitor(static_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &x, &y) == S_OK) {
        dpi = x;
    } else {
        HDC screen = ::GetDC(nullptr);
        dpi = unsigned(::GetDeviceCaps(screen, LOGPIXELSX));
        ::ReleaseDC(nullptr, screen);
    }
    // 2: per-monitor aware, as the program's manifest asks.
    const int awareness = int(::GetAwarenessFromDpiAwarenessContext(::GetThreadDpiAwarenessContext()));
    standinLog("dpi " + std::to_string(dpi) + " monitor=" + std::to_string(monitor ? 1 : 0) +
               " awareness=" + std::to_string(awareness));
    return dpi;
}

void BvEngineResyncOutputStreams(void)
{
    standinLog("resync-output");
}

} // extern "C"
