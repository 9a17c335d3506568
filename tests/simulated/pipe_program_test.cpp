// norvane-amp-sim driven through its standard streams.

#include "amplifier_test_support.h"

#include "engine/log.h"
#include "quorin/core/protocol/message/init_message.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace simulated::testing {
namespace {

namespace fs = std::filesystem;

// Each test writes a command script to a temporary file, runs the simulator binary with it as
// standard input, and checks the exit status and the captured output lines. runProgram returns
// both in a ProgramRun, whose status stays -1 if the program could not be started or did not exit
// normally. indicated then joins the hex of the "indicate " lines into one byte stream, which
// decodeReplies can split back into messages.
struct ProgramRun {
    int status = -1;
    std::vector<std::string> lines;
};

// Runs the program with `script` on its standard input.
ProgramRun runProgram(const std::string &optionsText, const std::string &script)
{
    const fs::path input =
        fs::temp_directory_path() / ("norvane-amp-sim-" + std::to_string(::getpid()) + ".in");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it.
    std::ofstream(input) << script;
    const std::string command = std::string("'") + NORVANE_AMP_SIM_PATH + "' '" + optionsText +
                                "' < '" + input.string() + "' 2>/dev/null";
    ProgramRun run;
    FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::string output;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    // pclose gives a wait status, not an exit code, so it is unpacked below; death by a signal
    // becomes -1.
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        run.lines.push_back(line);
    fs::remove(input);
    return run;
}

std::string initHex()
{
    return engine::toHex(quorin::InitMessage(quorin::LocalDateTime{2024, 3, 5, 14, 7, 9}).data());
}

quorin::Bytes indicated(const std::vector<std::string> &lines)
{
    quorin::Bytes stream;
    for (const auto &line : lines) {
        if (line.rfind("indicate ", 0) != 0)
            continue;
        // Nine is the length of "indicate " with its space; "indicate 0aff" adds the bytes 0x0A
        // and 0xFF.
        const std::string hex = line.substr(9);
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            stream.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return stream;
}

TEST(PipeProgramTest, AnswersTheInitWithIndicationLines)
{
    const ProgramRun run =
        runProgram("indication=512",
                   "write " + initHex() + "\nbogus\nwrite zz\nconnect\nwrite " + initHex() + "\n");
    EXPECT_EQ(run.status, 0);
    // The write before "connect" is ignored; bad lines are logged and skipped.
    EXPECT_EQ(run.lines.size(), 1u + 1u + (11745u + 511u) / 512u);
    for (const auto &line : run.lines)
        EXPECT_EQ(line.rfind("indicate ", 0), 0u) << line;
    EXPECT_EQ(names(decodeReplies(indicated(run.lines))),
              (std::vector<std::string>{"InitMessage", "DeviceMessage", "LoadMessage"}));
}

TEST(PipeProgramTest, ReportsADroppedLink)
{
    const ProgramRun run =
        runProgram("drop-link-after=30,indication=512",
                   "connect\nwrite " + initHex() + "\nwrite " + initHex() + "\n");
    EXPECT_EQ(run.status, 0);
    // Three indications, the last cut to 30 bytes, and the drop; the second write adds no line.
    ASSERT_EQ(run.lines.size(), 4u);
    EXPECT_EQ(run.lines.back(), "drop");
    EXPECT_EQ(indicated(run.lines).size(), 12u + 68u + 30u);
}

TEST(PipeProgramTest, RefusesBadOptionsWithStatus2)
{
    EXPECT_EQ(runProgram("bands=12", "connect\n").status, 2);
}

} // namespace
} // namespace simulated::testing
