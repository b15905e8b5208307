// Test helper run under Wine.
//   probe run <program> <command-line tail>
//     starts the program with exactly that command line after its quoted path
//     ("<U+XXXX>" stands for that one UTF-16 unit, so that unpaired surrogates
//     can be passed) and exits with its exit code;
//   probe resources <program>
//     prints the program's icon group 101, manifest and version strings.
#include "standin_log.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Replaces each eight-unit "<U+XXXX>" by one unit and copies everything else as it is. In
// "a<U+D800>b" the match starts at index 1, the digits are at 4 to 7 and the ">" at 8, giving
// three units: a, D800, b.
std::wstring expandUnits(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, L"<U+") == 0 && i + 8 <= text.size() && text[i + 7] == L'>') {
            out += wchar_t(std::wcstoul(text.substr(i + 3, 4).c_str(), nullptr, 16));
            // Seven here and one from the loop step skip the eight units of the marker.
            i += 7;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Returns the program's exit code, or 99 when it cannot be started. It waits without limit, so a
// timeout is up to the caller.
int run(const wchar_t* program, const wchar_t* tail)
{
    // Only the path is quoted. The tail goes in unquoted, so the program's own parsing of it is
    // what gets tested. CreateProcessW needs a writable buffer, hence a string of its own.
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\" " + expandUnits(tail);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        std::fprintf(stderr, "probe: cannot start the program (%lu)\n", ::GetLastError());
        return 99;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 99;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return int(code);
}

// The result points into the loaded module: it needs no freeing but is valid only until
// FreeLibrary. When nothing is found, size is left unchanged.
const BYTE* resource(HMODULE module, LPCWSTR type, LPCWSTR name, DWORD* size)
{
    HRSRC found = ::FindResourceW(module, name, type);
    if (!found)
        return nullptr;
    *size = ::SizeofResource(module, found);
    return static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
}

#pragma pack(push, 2)
// Mirrors the layout stored in the resource, 14 bytes per entry. Default alignment would pad it to
// 16 and every entry after the first would be misread.
struct IconGroupEntry
{
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
struct IconGroup
{
    WORD reserved, type, count;
    // Declared with one element, but count entries follow one another in the resource.
    IconGroupEntry entries[1];
};
#pragma pack(pop)

// PNG stores its numbers with the highest byte first: 00 00 01 00 gives 256.
unsigned bigEndian(const BYTE* p)
{
    return unsigned(p[0]) << 24 | unsigned(p[1]) << 16 | unsigned(p[2]) << 8 | p[3];
}

void printIcon(HMODULE module)
{
    DWORD size = 0;
    const auto* group = reinterpret_cast<const IconGroup*>(
        resource(module, RT_GROUP_ICON, MAKEINTRESOURCEW(101), &size));
    if (!group) {
        std::printf("icon-group missing\n");
        return;
    }
    std::printf("icon-group count=%u\n", group->count);
    for (WORD i = 0; i < group->count; ++i) {
        const IconGroupEntry& e = group->entries[i];
        DWORD imageSize = 0;
        const BYTE* image = resource(module, RT_ICON, MAKEINTRESOURCEW(e.id), &imageSize);
        // The size check comes first, so the signature and the bytes up to index 25 can be read.
        // In a PNG the width is at 16, the height at 20, the bit depth at 24 and the colour type
        // at 25.
        const bool png = image && imageSize > 26 && std::memcmp(image, "\x89PNG\r\n\x1a\n", 8) == 0;
        // One byte cannot hold 256, so the icon format stores that size as 0.
        std::printf("icon width=%u height=%u bits=%u png=%d", e.width ? e.width : 256, e.height ? e.height : 256,
                    e.bitCount, png ? 1 : 0);
        if (png)
            std::printf(" png-width=%u png-height=%u png-depth=%u png-colour=%u", bigEndian(image + 16),
                        bigEndian(image + 20), image[24], image[25]);
        std::printf("\n");
    }
}

void printManifest(HMODULE module)
{
    DWORD size = 0;
    const BYTE* manifest = resource(module, RT_MANIFEST, MAKEINTRESOURCEW(1), &size);
    std::printf("manifest %s\n", manifest ? "present" : "missing");
    if (manifest) {
        // Built with the resource's size, since the data need not end in a null. Line breaks then
        // become spaces to keep the manifest on one output line.
        std::string text(reinterpret_cast<const char*>(manifest), size);
        for (char& c : text)
            if (c == '\n' || c == '\r')
                c = ' ';
        std::printf("manifest-text %s\n", text.c_str());
    }
}

void printVersion(const wchar_t* program)
{
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program, &ignored);
    std::string block(size, '\0');
    if (!size || !::GetFileVersionInfoW(program, 0, size, block.data())) {
        std::printf("version missing\n");
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // VerQueryValueW hands back pointers into block, so they are valid only as long as it lives.
    // Each 32-bit half holds two numbers: 0x00010002 prints as 1.2.
    if (::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
        std::printf("version-fixed %u.%u.%u.%u\n", unsigned(HIWORD(fixed->dwFileVersionMS)),
                    unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)),
                    unsigned(LOWORD(fixed->dwFileVersionLS)));
    struct Translation
    {
        WORD language, codePage;
    }* translation = nullptr;
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                          &length) ||
        !translation)
        return;
    for (const wchar_t* key : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
                               L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
        wchar_t path[128];
        // The strings are filed under language and code page in hex: 0x0409 and 0x04b0 give
        // "\StringFileInfo\040904b0\ProductName". Only the first translation is looked at, and
        // strings that are absent are left out.
        std::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language, translation->codePage, key);
        wchar_t* value = nullptr;
        if (::VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&value), &length) && value)
            std::printf("version %s=%s\n", standinUtf8(key).c_str(), standinUtf8(value).c_str());
    }
}

int resources(const wchar_t* program)
{
    // Mapped as data, so none of the program's code runs. The module must stay loaded until the
    // icon and manifest are printed.
    HMODULE module = ::LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        std::printf("module missing\n");
        return 1;
    }
    printIcon(module);
    printManifest(module);
    ::FreeLibrary(module);
    printVersion(program);
    return 0;
}

} // namespace

// The tail must arrive as a single argument, hence the exact counts. Any other call prints the
// usage and exits with 2.
int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && std::wcscmp(argv[1], L"run") == 0)
        return run(argv[2], argv[3]);
    if (argc == 3 && std::wcscmp(argv[1], L"resources") == 0)
        return resources(argv[2]);
    std::fprintf(stderr, "usage: probe run <program> <tail> | probe resources <program>\n");
    return 2;
}
