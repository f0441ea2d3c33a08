#include "photo/bounded_child.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The private writable memory this process has mapped (VmData), which is
// what RLIMIT_DATA counts. Read with plain system calls: in the child of a
// threaded program only those are safe before the work starts.
qint64 data_bytes()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[8192];
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (length <= 0)
        return -1;
    text[length] = '\0';
    const char* line = std::strstr(text, "\nVmData:");
    return line ? std::strtoll(line + 8, nullptr, 10) * 1024 : -1;
}

[[noreturn]] void run_child(qint64 memory_bytes, uchar* shared, const std::function<int(uchar*)>& work)
{
    // A decoder that falls over leaves no core file behind.
    ::prctl(PR_SET_DUMPABLE, 0);
    const qint64 mapped = data_bytes();
    if (mapped < 0)
        ::_exit(126);
    const rlimit data{rlim_t(mapped + memory_bytes), rlim_t(mapped + memory_bytes)};
    if (::setrlimit(RLIMIT_DATA, &data) != 0)
        ::_exit(126);
    int status = 125;
    try {
        status = work(shared);
    } catch (...) {
    }
    // Not exit(): the program's own exit handlers belong to the parent.
    ::_exit(status);
}

// Waits until the child's end of the pipe closes, which it does when the
// child ends, however it ends; false when the time ran out first.
bool wait_for_end(int read_end, int time_limit_ms)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(time_limit_ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd end{read_end, POLLIN, 0};
        const int ready = ::poll(&end, 1, int(left));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

int run_bounded(qint64 memory_bytes, int time_limit_ms, qsizetype result_bytes, const std::function<int(uchar*)>& work,
                QByteArray& result)
{
    void* shared = ::mmap(nullptr, size_t(result_bytes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return -1;
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        ::munmap(shared, size_t(result_bytes));
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        run_child(memory_bytes, static_cast<uchar*>(shared), work);
    }
    ::close(pipe_ends[1]);
    int status = -1;
    if (child > 0) {
        if (!wait_for_end(pipe_ends[0], time_limit_ms))
            ::kill(child, SIGKILL);
        int how = 0;
        while (::waitpid(child, &how, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(how))
            status = WEXITSTATUS(how);
    }
    ::close(pipe_ends[0]);
    if (status == 0)
        result = QByteArray(static_cast<const char*>(shared), result_bytes);
    ::munmap(shared, size_t(result_bytes));
    return status;
}
