/*
 * Forks a child that enters a mount namespace of its own, mounts a tmpfs of the requested size
 * there and reports one errno value through the status pipe. The parent waits for that report
 * before it sets path_, so a non-empty path means the mount succeeded. The child then blocks on
 * the control pipe until the destructor closes the other end and reaps it.
 */
#include "tests/support/small_filesystem.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace docmint::test {

SmallFilesystem::SmallFilesystem(size_t bytes) {
    // Everything the child needs is made before it starts: after fork() it only makes system
    // calls.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    const std::string target = mountPoint_.path().string();
    int status[2], control[2];
    if (::pipe2(status, O_CLOEXEC) != 0) {
        why_ = "pipe failed";
        return;
    }
    if (::pipe2(control, O_CLOEXEC) != 0) {
        ::close(status[0]);
        ::close(status[1]);
        why_ = "pipe failed";
        return;
    }
    holder_ = ::fork();
    // The child drops its copy of the control pipe's write end, or its read below could never see
    // end of file.
    if (holder_ == 0) {
        ::close(status[0]);
        ::close(control[1]);
        int error = 0;
        // The mounts are made private before the tmpfs is added, since shared propagation would
        // carry it outside the namespace.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            error = errno;
        (void)!::write(status[1], &error, sizeof error);
        ::close(status[1]);
        char ignored;
        while (::read(control[0], &ignored, 1) < 0 && errno == EINTR) {}
        ::_exit(0);
    }
    ::close(status[1]);
    ::close(control[0]);
    control_ = control[1];
    if (holder_ < 0) {
        ::close(status[0]);
        why_ = "fork failed";
        return;
    }
    // EIO remains as the reason if the child dies without reporting: read then returns 0 and
    // leaves error untouched.
    int error = EIO;
    ssize_t got;
    while ((got = ::read(status[0], &error, sizeof error)) < 0 && errno == EINTR) {}
    ::close(status[0]);
    if (got != sizeof error || error != 0) {
        why_ = std::string("no small file system can be mounted here (") + std::strerror(error) +
               "); it needs root";
        return;
    }
    path_ = std::filesystem::path("/proc") / std::to_string(holder_) / "root" /
            mountPoint_.path().relative_path();
}

SmallFilesystem::~SmallFilesystem() {
    if (control_ >= 0) ::close(control_);
    if (holder_ > 0) {
        int ignored;
        while (::waitpid(holder_, &ignored, 0) < 0 && errno == EINTR) {}
    }
}

}  // namespace docmint::test
