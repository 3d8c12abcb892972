// The lxsandbox program: command line, the listening line, shutdown on SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <httplib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A started child and the read end of the pipe carrying its stdout; pid stays -1 if the pipe
// cannot be made.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;
};

// Starts the program with its stdout on a pipe.
Child spawn(const std::vector<std::string>& args) {
    // The child points stdout at the pipe's write end and closes both original descriptors. The
    // parent closes the write end too, so once the child exits the parent's reads see end-of-file.
    // argv starts with the program path and ends with a null pointer. _exit(127) ends the child if
    // execv returns.
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(LXSANDBOX_PROGRAM));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(LXSANDBOX_PROGRAM, argv.data());
        _exit(127);
    }
    close(fds[1]);
    return {pid, fdopen(fds[0], "r")};
}

// Waits for the child, closes its pipe, and returns the exit status, or -1 if the child did not
// exit normally (for example, it was killed by a signal).
int exitCode(Child& child) {
    int status = 0;
    waitpid(child.pid, &status, 0);
    fclose(child.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(SandboxProgram, ListensPrintsItsPortsAndStopsOnSigterm) {
    const std::string db = ::testing::TempDir() + "lxsandbox_program_test.db";
    std::remove(db.c_str());
    // Port 0 lets the program choose free ports. It prints both on its first stdout line, and the
    // test parses them from there.
    Child child = spawn({"--db", db, "--trade-port", "0", "--file-port", "0"});
    ASSERT_GT(child.pid, 0);

    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, child.out), nullptr);
    int tradePort = 0;
    int filePort = 0;
    ASSERT_EQ(std::sscanf(line, "lxsandbox listening trade_port=%d file_port=%d\n", &tradePort, &filePort), 2)
        << line;

    httplib::Client client("127.0.0.1", tradePort);
    const auto reply =
        client.Post("/lx/trade",
                    "<root><head><tr_code>000001</tr_code></head><body><corp_code>1001</corp_code>"
                    "<user_code>maker1</user_code><password>123456</password></body></root>",
                    "application/xml");
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->body.find("<ret_code>0000</ret_code>"), std::string::npos);
    // The file port takes uploads of a session only.
    httplib::Client files("127.0.0.1", filePort);
    const auto anonymous = files.Put("/lx/files/x.dat", "abc", "application/octet-stream");
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->status, 403);
    // The session id is cut from the login reply between the session_id tags and sent in the
    // X-Lx-Session header.
    const std::size_t from = reply->body.find("<session_id>") + std::strlen("<session_id>");
    const std::string session = reply->body.substr(from, reply->body.find("</session_id>") - from);
    const auto put =
        files.Put("/lx/files/x.dat", {{"X-Lx-Session", session}}, "abc", "application/octet-stream");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 200);

    // SIGTERM must end the program with status 0. Afterwards the database and its -wal and -shm
    // side files are removed.
    kill(child.pid, SIGTERM);
    EXPECT_EQ(exitCode(child), 0);
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((db + suffix).c_str());
}

TEST(SandboxProgram, CommandLineErrors) {
    Child help = spawn({"--help"});
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, help.out), nullptr);
    EXPECT_EQ(std::string(line).rfind("Usage: lxsandbox", 0), 0u);
    EXPECT_EQ(exitCode(help), 0);

    // Each of these ends with status 2: no arguments, --db without a value, a port above 65535,
    // and an unknown option.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"--db"}, {"--db", "x.db", "--trade-port", "70000"}, {"--db", "x.db", "--bogus"}}) {
        Child child = spawn(args);
        EXPECT_EQ(exitCode(child), 2);
    }
}
