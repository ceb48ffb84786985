// Test helper for programs run as a host runs them: a child process with its standard
// output in a file, waited for with a time limit, stopped by a signal; and a scratch folder.
#ifndef QUELMAR_TESTS_PROGRAM_RUN_H
#define QUELMAR_TESTS_PROGRAM_RUN_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace prog {

inline std::string ReadFile(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const std::string &strPath, const std::string &strBytes)
{
    std::ofstream(strPath, std::ios::binary) << strBytes;
}

// A folder under /tmp, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir()
    {
        char szTemplate[] = "/tmp/quelmar-test-XXXXXX";
        m_strPath = mkdtemp(szTemplate) != nullptr ? szTemplate : "";
    }
    ~ScratchDir()
    {
        if (!m_strPath.empty())
            std::system(("rm -rf '" + m_strPath + "'").c_str());
    }
    const std::string &Path() const { return m_strPath; }
    std::string operator/(const std::string &strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};

class Program {
public:
    // Starts argv[0] with its standard output into strOutFile and its standard error
    // into strOutFile + ".err".
    Program(const std::vector<std::string> &args, const std::string &strOutFile) : m_strOut(strOutFile)
    {
        std::vector<char *> argv;
        for (const std::string &s : args)
            argv.push_back(const_cast<char *>(s.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, strOutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (strOutFile + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program()
    {
        if (m_pid > 0 && !m_bDone) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    bool Started() const { return m_pid > 0; }
    std::string Output() const { return ReadFile(m_strOut); }
    std::string Errors() const { return ReadFile(m_strOut + ".err"); }
    void Signal(int nSig) const { kill(m_pid, nSig); }

    // The exit code; -1 when it did not end within nTimeoutMs or ended by a signal.
    int Wait(int nTimeoutMs)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        while (!m_bDone) {
            int nStatus = 0;
            if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
                m_bDone = true;
                m_nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() >= until)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return m_nExit;
    }

    // Waits until the output holds strText.
    bool WaitForOutput(const std::string &strText, int nTimeoutMs) const
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        while (Output().find(strText) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    std::string m_strOut;
    pid_t m_pid = -1;
    bool m_bDone = false;
    int m_nExit = -1;
};

// A simulated device run as the tool, on a free port (its first output line).
class DevsimProgram {
public:
    DevsimProgram(const ScratchDir &dir, std::vector<std::string> args)
    {
        args.insert(args.begin(), {QUELMAR_DEVSIM_EXE, "--port", "0"});
        m_program.reset(new Program(args, dir / "devsim.out"));
        if (m_program->WaitForOutput("\n", 10000))
            m_nPort = std::atoi(m_program->Output().c_str());
    }
    int Port() const { return m_nPort; }
    Program &Process() { return *m_program; }

private:
    std::unique_ptr<Program> m_program;
    int m_nPort = 0;
};

} // namespace prog

#endif
