#pragma once

// Preparation of the Windows process before Qt starts: the console for
// diagnostic output, the COM apartment of the main thread and the command
// line as UTF-8. Qt-free, so that it can be built and tested on its own with
// a MinGW cross compiler. Only built for Windows.

#ifdef _WIN32

#include <string>
#include <vector>

namespace host {

enum class Console {
    parent,    // attached to the console of the process that started us
    allocated, // a console of our own, opened because a debugger is present
    none,      // no console: output goes where the standard streams point
};

// Attaches to the parent's console; failing that, and only with a debugger
// present, allocates a console and points the standard streams at it.
Console prepareConsole();

// Allocates a console and reopens standard output and standard error on it
// ("CONOUT$", falling back to duplicating standard output's descriptor).
// False when no console could be allocated; the streams are then untouched.
bool allocateConsole();

// COM initialised as a single-threaded apartment on the constructing thread,
// uninitialised again by the destructor.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

    bool initialised() const { return _initialised; }

private:
    bool _initialised = false;
};

// The arguments of a Windows command line after the program name, split by
// the rules of CommandLineToArgvW and converted from UTF-16 to UTF-8. An
// argument that is not valid UTF-16 (an unpaired surrogate) becomes empty
// text; a command line that cannot be split gives an empty list.
std::vector<std::string> commandLineArguments(const wchar_t *commandLine);

// commandLineArguments() of this process's command line.
std::vector<std::string> processArguments();

} // namespace host

#endif // _WIN32
