// A seeded mutation loop for fuzz targets where libFuzzer is not at hand (g++):
// it takes the seeds of the corpus folders, mutates them (bit flips, byte
// changes, insertions, deletions, repeats, splices, tokens of the formats) and
// runs each input through LLVMFuzzerTestOneInput. A sanitizer report ends the
// run with the input saved as crash-<n>; an input over -timeout seconds is
// saved as slow-<n> and ends it too. Same options as libFuzzer's: -runs=N
// -max_total_time=S -timeout=S -seed=N -max_len=N, then folders.
#include "fuzz_target.h"

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// The input being run, or null between runs. It is global because the handlers below get no
// argument that could carry it; when it is null they save nothing.
const Bytes* currentInput = nullptr;

// Writes the input to the working directory under a name made from a hash of its bytes, so the
// same input saved again takes the same name. std::hash need only agree within one execution: the
// number tells files apart, but is no lasting identifier.
void save(const char* prefix, const Bytes& input)
{
    const std::string name = std::string(prefix) +
                             std::to_string(std::hash<std::string>()(std::string(input.begin(), input.end())) %
                                            1000000007);
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
    std::fprintf(stderr, "[fuzz] input saved as %s (%zu bytes)\n", name.c_str(), input.size());
}

// The sanitizer runtime calls this just before it ends the process, the last moment at which the
// input can still be written out.
void onDeath()
{
    if (currentInput)
        save("crash-", *currentInput);
}

// An input that never returns is caught here, past its time.
void onAlarm(int)
{
    std::fprintf(stderr, "[fuzz] an input ran past its time limit\n");
    if (currentInput)
        save("slow-", *currentInput);
    // Leaves without destructors or exit handlers, since the target was interrupted halfway
    // through its work.
    std::_Exit(1);
}

// Pieces the formats are made of: JSON, HTTP, typed values, field paths, tokens.
const std::vector<std::string> kTokens = {"{",
                                          "}",
                                          "[",
                                          "]",
                                          "\"",
                                          ":",
                                          ",",
                                          "\\",
                                          "\\u0000",
                                          "\\ud800",
                                          "null",
                                          "true",
                                          "false",
                                          "-0",
                                          "1e309",
                                          "9223372036854775808",
                                          "-9223372036854775809",
                                          "0.1",
                                          "\r\n",
                                          "\r\n\r\n",
                                          "Content-Length: ",
                                          "Content-Length: 0\r\n",
                                          "Transfer-Encoding: chunked\r\n",
                                          "Expect: 100-continue\r\n",
                                          "Authorization: Bearer ",
                                          "Connection: close\r\n",
                                          " HTTP/1.1\r\n",
                                          "GET ",
                                          "POST ",
                                          "PATCH ",
                                          "%2F",
                                          "%00",
                                          "?",
                                          "&",
                                          "=",
                                          "updateMask.fieldPaths=",
                                          "`",
                                          ".",
                                          "__name__",
                                          "\"fields\":",
                                          "\"mapValue\":",
                                          "\"arrayValue\":",
                                          "\"values\":",
                                          "\"integerValue\":",
                                          "\"doubleValue\":",
                                          "\"timestampValue\":",
                                          "\"bytesValue\":",
                                          "\"referenceValue\":",
                                          "\"geoPointValue\":",
                                          "\"stringValue\":",
                                          "\"nullValue\":null",
                                          "\"NaN\"",
                                          "\"Infinity\"",
                                          "2026-02-30T25:61:61.1234567890Z",
                                          "eyJ",
                                          ".eyJ",
                                          "=",
                                          "-",
                                          "_",
                                          "+",
                                          "/",
                                          "\xc3\x28",
                                          "\xf4\x90\x80\x80",
                                          "\xef\xbb\xbf"};

// Makes new inputs out of the seeds. Its randomness comes from one generator, so with the same
// standard library the same seed number, options and pool order give the same sequence. The order
// counts because the bases and the splices are picked by index.
class Mutator
{
public:
    Mutator(unsigned seed, size_t maxLen) : m_rng(seed), m_maxLen(maxLen) {}

    // Stacks one to four changes on a copy of the base. The cut to the limit comes last because
    // the single steps may grow the input past it.
    Bytes mutate(const Bytes& base, const std::vector<Bytes>& pool)
    {
        Bytes b = base;
        const int steps = 1 + int(pick(4));
        for (int s = 0; s < steps; ++s)
            once(b, pool);
        if (b.size() > m_maxLen)
            b.resize(m_maxLen);
        return b;
    }

private:
    // Uniform from 0 to n - 1. For n = 0 the subtraction would wrap round to the largest size_t,
    // so that case gives 0.
    size_t pick(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }

    void once(Bytes& b, const std::vector<Bytes>& pool)
    {
        // One past the last byte is a valid draw, which lets insertions append and work on an
        // empty input. Cases that read or erase must pull it back inside or draw an index of their
        // own.
        const size_t at = pick(b.size() + 1);
        switch (pick(8)) {
        case 0: // flip a bit
            if (!b.empty())
                b[pick(b.size())] ^= uint8_t(1u << pick(8));
            break;
        case 1: // any byte
            // The draw may hit the value already there, so this step can leave the input as it
            // was.
            if (!b.empty())
                b[pick(b.size())] = uint8_t(pick(256));
            break;
        case 2: { // insert random bytes
            const size_t n = 1 + pick(8);
            // begin() is taken again at each round because an insertion may move the buffer. Each
            // new byte lands in front of the one before it.
            for (size_t i = 0; i < n; ++i)
                b.insert(b.begin() + long(at), uint8_t(pick(256)));
            break;
        }
        case 3: { // delete a range
            if (b.empty())
                break;
            // The length is drawn from what is left after the starting byte, up to 64. With 10
            // bytes and `at` = 10 the start is pulled back to 9, one byte is left, n is 1 and the
            // last byte goes.
            const size_t n = 1 + pick(std::min<size_t>(b.size() - std::min(at, b.size() - 1), 64));
            const size_t from = std::min(at, b.size() - 1);
            b.erase(b.begin() + long(from), b.begin() + long(std::min(b.size(), from + n)));
            break;
        }
        case 4: { // repeat a range many times: wide objects, deep nesting, long headers
            if (b.empty())
                break;
            const size_t from = pick(b.size());
            // Between 1 and 32 bytes, and never past the end: from 7 in an input of 10 bytes, at
            // most 3.
            const size_t n = 1 + pick(std::min<size_t>(b.size() - from, 32));
            const Bytes range(b.begin() + long(from), b.begin() + long(from + n));
            // Half the draws allow up to 8 copies, the other half up to 2000. A range of 32 bytes
            // taken 2000 times makes 64000 bytes, just under the default limit of 65536.
            const size_t times = 1 + pick(pick(2) ? 8 : 2000);
            Bytes rep;
            // The size is looked at before each copy, so the repeat passes the limit by at most 31
            // bytes, which mutate() then cuts.
            for (size_t i = 0; i < times && rep.size() < m_maxLen; ++i)
                rep.insert(rep.end(), range.begin(), range.end());
            b.insert(b.begin() + long(from), rep.begin(), rep.end());
            break;
        }
        case 5: { // splice another seed in
            // Needs a pool that is not empty, as main guarantees. The pick may be the very seed
            // the input comes from.
            const Bytes& other = pool[pick(pool.size())];
            if (other.empty())
                break;
            const size_t from = pick(other.size());
            const size_t n = 1 + pick(other.size() - from);
            b.insert(b.begin() + long(at), other.begin() + long(from), other.begin() + long(from + n));
            break;
        }
        case 6: { // a token of the formats
            const std::string& t = kTokens[pick(kTokens.size())];
            b.insert(b.begin() + long(at), t.begin(), t.end());
            break;
        }
        default: { // a number in text
            // The shift spreads the magnitudes: by 0 the number has up to 19 digits, by 63 only 0
            // or -1 is left.
            const std::string t = std::to_string(int64_t(m_rng()) >> pick(64));
            b.insert(b.begin() + long(at), t.begin(), t.end());
            break;
        }
        }
    }

    std::mt19937_64 m_rng;
    size_t m_maxLen;
};

// Reads one option, or gives the fallback when the argument is a different one. "-runs=500" starts
// with "-runs=", so asking for "runs" gives 500 and asking for "seed" gives the fallback. Text
// that does not start with a number counts as 0.
long option(const std::string& arg, const char* name, long fallback)
{
    const std::string prefix = std::string("-") + name + "=";
    return arg.rfind(prefix, 0) == 0 ? std::atol(arg.c_str() + prefix.size()) : fallback;
}

} // namespace

// Collects options and seeds, then runs one input after another until a limit is reached, which
// gives 0, or an input takes too long, which gives 1.
int main(int argc, char** argv)
{
    // Here -1 stands for no limit on the count, and 0 for no limit on the total time.
    long runs = -1, maxTime = 0, timeout = 10, seed = 1, maxLen = 65536;
    std::vector<Bytes> pool;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a[0] == '-') {
            // Each option is tried on the argument with its present value as the fallback, so only
            // the one named changes. An argument that names none of them passes without a word.
            runs = option(a, "runs", runs);
            maxTime = option(a, "max_total_time", maxTime);
            timeout = option(a, "timeout", timeout);
            seed = option(a, "seed", seed);
            maxLen = option(a, "max_len", maxLen);
            continue;
        }
        std::error_code ec;
        // With the error code, a folder that cannot be opened gives no seeds instead of an
        // exception. Subfolders are not entered.
        for (const auto& e : std::filesystem::directory_iterator(a, ec)) {
            if (!e.is_regular_file())
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            pool.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // With no seed at all, the modulo by the pool's size in the loop would divide by zero; one
    // empty input is enough to start from.
    if (pool.empty())
        pool.emplace_back();
    // With neither limit given, nothing but a failing input would end the loop.
    if (runs < 0 && maxTime == 0)
        runs = 100000;
    __sanitizer_set_death_callback(onDeath);
    std::signal(SIGALRM, onAlarm);

    Mutator mutator{unsigned(seed), size_t(maxLen)};
    const auto start = std::chrono::steady_clock::now();
    double slowest = 0;
    long done = 0;
    // Every seed as it is first, then mutations of them.
    for (; runs < 0 || done < runs; ++done) {
        // The clock is read only between inputs, so the run may pass its total time by as much as
        // the last input takes.
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (maxTime > 0 && elapsed >= double(maxTime))
            break;
        // With 3 seeds, rounds 0 to 2 run them unchanged and uncut, round 3 mutates seed 0, round
        // 4 seed 1, and so on round the pool.
        const Bytes input = size_t(done) < pool.size() ? pool[size_t(done)]
                                                       : mutator.mutate(pool[size_t(done) % pool.size()], pool);
        // Set before the alarm is armed and cleared after it is cancelled, so the alarm handler
        // finds the input. The alarm waits a second beyond the limit, which leaves an input that
        // does return slightly late to the check below.
        currentInput = &input;
        ::alarm(unsigned(timeout) + 1);
        const auto t0 = std::chrono::steady_clock::now();
        LLVMFuzzerTestOneInput(input.data(), input.size());
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ::alarm(0);
        currentInput = nullptr;
        slowest = std::max(slowest, took);
        // With the limit at 10, an input that returns after 10.4 s ends here; one still running at
        // 11 s ends in onAlarm.
        if (took > double(timeout)) {
            std::fprintf(stderr, "[fuzz] an input took %.1f s (limit %ld s)\n", took, timeout);
            save("slow-", input);
            return 1;
        }
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[fuzz] %ld inputs from %zu seeds in %.1f s, slowest %.3f s: no crash, no sanitizer report\n", done,
                pool.size(), total, slowest);
    return 0;
}
