// The host's Windows process preparation, cross-compiled with MinGW and run
// under Wine: command lines to UTF-8, the COM apartment, the console, and
// (when linked in) the executable's resources. Prints every failed check and
// exits 1 if there was one.
//
// Run with the arguments 输入/输出, "a b" and é: they must come back from
// this process's own command line.

#include "host/windows_process.h"

#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int failures = 0;
int checks = 0;

// A failed check is printed and counted but doesn't stop the run, so one run lists all the
// failures. The caller builds `what` even when the check passes, so it must be valid to build in
// both cases.
void check(bool condition, const std::string &what)
{
    ++checks;
    if (!condition) {
        ++failures;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// Renders a list on one line so that two lists can be compared by eye: the arguments `a b` and é
// become ["a b", "\xc3\xa9"], an empty list [] and one empty argument [""].
std::string show(const std::vector<std::string> &texts)
{
    std::string shown = "[";
    for (const std::string &text : texts) {
        // The opening bracket already counts as one character, so only later entries get the
        // comma.
        shown += shown.size() > 1 ? ", \"" : "\"";
        for (const unsigned char c : text) {
            // Room for the longest output, a backslash, an x and two hex digits, plus the
            // terminating NUL.
            char hex[5];
            // The loop variable is unsigned so that UTF-8 bytes compare as 0x80 and up and print
            // as two hex digits. Escaping them keeps the message plain ASCII, whatever code page
            // the console uses.
            std::snprintf(hex, sizeof hex, c < 0x20 || c >= 0x7f ? "\\x%02x" : "%c", c);
            shown += hex;
        }
        shown += "\"";
    }
    return shown + "]";
}

void checkArguments(const std::string &name, const std::vector<std::string> &actual,
                    const std::vector<std::string> &expected)
{
    check(actual == expected, name + ": got " + show(actual) + ", expected " + show(expected));
}

const std::string inputOutput = "\xe8\xbe\x93\xe5\x85\xa5/\xe8\xbe\x93\xe5\x87\xba"; // 输入/输出
const std::string eAcute = "\xc3\xa9";                                               // é

void testCommandLines()
{
    struct Case {
        const char *name;
        // Owns its text, since two of the cases are joined at run time from a literal and a lone
        // surrogate.
        std::wstring commandLine;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"program name only", L"Norvane.exe", {}},
        {"empty command line", L"", {}},
        {"quoted program path, CJK, quoted space, accent",
         L"\"C:\\Program Files\\Norvane\\Norvane.exe\" \x8f93\x5165/\x8f93\x51fa \"a b\" \x00e9",
         {inputOutput, "a b", eAcute}},
        {"unpaired high surrogate empties only its argument",
         std::wstring(L"Norvane.exe before x") + wchar_t(0xd800) + L"y after",
         {"before", "", "after"}},
        {"unpaired low surrogate at the end",
         std::wstring(L"Norvane.exe a ") + wchar_t(0xdc00),
         {"a", ""}},
        {"surrogate pair", L"Norvane.exe \xd83d\xde00", {"\xf0\x9f\x98\x80"}},
        {"escaped quotes and backslashes",
         L"Norvane.exe \"say \\\"hi\\\"\" C:\\data\\ \"\"",
         {"say \"hi\"", "C:\\data\\", ""}},
    };
    for (const Case &item : cases)
        checkArguments(item.name, host::commandLineArguments(item.commandLine.c_str()),
                       item.expected);
    checkArguments("no command line", host::commandLineArguments(nullptr), {});
    checkArguments("this process", host::processArguments(), {inputOutput, "a b", eAcute});
}

void testComApartment()
{
    {
        // Lives only in this inner block, because the checks after it need its destructor to have
        // run.
        const host::ComApartment apartment;
        check(apartment.initialised(), "COM initialised");
        // COM refuses to change the threading model of a thread that is already initialised, so
        // asking for the other model shows which one the apartment chose.
        const HRESULT other = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        check(other == RPC_E_CHANGED_MODE, "the thread is a single-threaded apartment");
        // Each successful CoInitializeEx needs its own CoUninitialize; a refused one must not have
        // any.
        if (SUCCEEDED(other))
            CoUninitialize();
    }
    // S_OK means that this call was the first on the thread. COM still initialised would give
    // S_FALSE or RPC_E_CHANGED_MODE instead.
    const HRESULT after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    check(after == S_OK, "COM uninitialised when the apartment ends");
    if (SUCCEEDED(after))
        CoUninitialize();
}

void testConsole()
{
    const host::Console console = host::prepareConsole();
    check(console != host::Console::allocated || IsDebuggerPresent(),
          "a console of our own only under a debugger");
    check(std::fputs("", stdout) >= 0, "standard output still writable");
}

#ifdef NORVANE_WITH_RESOURCES
// Looks up one string of the version block under language 0409 (US English) and code page 04b0
// (Unicode); a block stored under another pair yields an empty string.
std::string versionString(const std::vector<char> &block, const wchar_t *name)
{
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    const auto *text = static_cast<const wchar_t *>(value);
    // The length counts the terminating NUL: 1.0.0 is reported as 6 and five characters are
    // copied.
    return std::string(text, text + length - 1); // ASCII values only
}

void testResources()
{
    // Type 14 is RT_GROUP_ICON, and the null module stands for the running executable.
    check(FindResourceW(nullptr, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14)) != nullptr,
          "icon group 101");

    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    std::vector<char> block(size);
    check(size > 0 && GetFileVersionInfoW(path, 0, size, block.data()), "version block");
    const struct {
        const wchar_t *name;
        const char *expected;
    } values[] = {
        {L"ProductName", "Norvane"},  {L"FileDescription", "Norvane"},
        {L"InternalName", "Norvane"}, {L"OriginalFilename", "Norvane.exe"},
        {L"FileVersion", "1.0.0"},    {L"ProductVersion", "1.0.0"},
    };
    for (const auto &value : values) {
        // With no version block there is nothing to query, so each value then fails as empty.
        const std::string actual = size > 0 ? versionString(block, value.name) : std::string();
        check(actual == value.expected, std::string("version value ") +
                                            std::string(value.expected) + ", got \"" + actual +
                                            "\"");
    }

    // Type 24 is RT_MANIFEST, and 1 is the id under which Windows looks for an executable's own
    // manifest.
    HRSRC manifest = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    check(manifest != nullptr, "manifest");
    if (manifest == nullptr)
        return;
    const auto *bytes = static_cast<const char *>(LockResource(LoadResource(nullptr, manifest)));
    // Resource data carries no terminating NUL, so its length has to come from SizeofResource.
    const std::string text(bytes, SizeofResource(nullptr, manifest));
    for (const char *needed : {
             "level=\"asInvoker\"", ">PerMonitorV2",
             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // Windows 7
             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // Windows 8
             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // Windows 8.1
             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // Windows 10
         }) {
        check(text.find(needed) != std::string::npos, std::string("manifest has ") + needed);
    }
}
#endif

} // namespace

int main()
{
    testCommandLines();
    testComApartment();
    testConsole();
#ifdef NORVANE_WITH_RESOURCES
    testResources();
#endif
    if (failures > 0) {
        std::printf("%d of %d checks failed\n", failures, checks);
        return 1;
    }
    std::printf("all %d checks passed\n", checks);
    return 0;
}
