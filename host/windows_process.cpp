#include "host/windows_process.h"

#ifdef _WIN32

#include <cstdio>
#include <iostream>

// windows.h first: the other Windows headers rely on its declarations.
#include <windows.h>

#include <io.h>
#include <objbase.h>
#include <shellapi.h>

namespace host {
namespace {

// UTF-8 of one NUL-terminated UTF-16 text; empty when it holds an unpaired
// surrogate (WC_ERR_INVALID_CHARS makes the conversion fail then).
std::string toUtf8(const wchar_t *text)
{
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string converted(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, converted.data(), size,
                            nullptr, nullptr) != size) {
        return {};
    }
    converted.resize(static_cast<std::size_t>(size) - 1); // the terminating NUL
    return converted;
}

} // namespace

Console prepareConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        return Console::parent;
    if (IsDebuggerPresent() && allocateConsole())
        return Console::allocated;
    return Console::none;
}

bool allocateConsole()
{
    if (!AllocConsole())
        return false;
    FILE *reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    // std::cout and std::cerr (where the engine's log lines go) follow the
    // reopened C streams.
    std::ios::sync_with_stdio(true);
    return true;
}

ComApartment::ComApartment()
    : _initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
{}

ComApartment::~ComApartment()
{
    if (_initialised)
        CoUninitialize();
}

std::vector<std::string> commandLineArguments(const wchar_t *commandLine)
{
    if (commandLine == nullptr)
        return {};
    int count = 0;
    wchar_t **split = CommandLineToArgvW(commandLine, &count);
    if (split == nullptr)
        return {};
    std::vector<std::string> arguments;
    for (int index = 1; index < count; ++index)
        arguments.push_back(toUtf8(split[index]));
    LocalFree(split);
    return arguments;
}

std::vector<std::string> processArguments()
{
    return commandLineArguments(GetCommandLineW());
}

} // namespace host

#endif // _WIN32
