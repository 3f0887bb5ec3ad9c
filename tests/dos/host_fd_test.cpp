/*
 * Checks who closes a descriptor held by HostFd, and when, as it is moved, assigned over,
 * released, reset or closed with an error. The tests compare two views: whether the kernel still
 * knows the number, and how many closes dos::faults counted since SetUp.
 */
#include "dos/internal/host_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "dos/faults.h"

namespace {

using dos::HostFd;
using dos::faults::Call;

class HostFdTest : public ::testing::Test {
  protected:
    void SetUp() override { dos::faults::CountCalls(); }
    void TearDown() override { dos::faults::Reset(); }

    static int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }
    // F_GETFD fails on a number that is not open, so this holds only while nothing else has reused
    // the number.
    static bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }
    static int Closes() { return dos::faults::CallCount(Call::Close); }
};

TEST_F(HostFdTest, ClosesOnceWhenItsLastOwnerEnds) {
    int fd = OpenNull();
    {
        HostFd first(fd);
        HostFd second(std::move(first));
        // A moved-from owner must be empty, or its destructor would close the descriptor too.
        EXPECT_FALSE(first.IsOpen());
        HostFd third;
        third = std::move(second);
        EXPECT_EQ(third.Get(), fd);
        EXPECT_TRUE(IsOpen(fd));
        EXPECT_EQ(Closes(), 0);
    }
    EXPECT_FALSE(IsOpen(fd));
    EXPECT_EQ(Closes(), 1);
}

TEST_F(HostFdTest, AssigningOverAnOwnerClosesWhatItHeld) {
    int old = OpenNull();
    int fresh = OpenNull();
    HostFd owner(old);
    owner = HostFd(fresh);
    EXPECT_FALSE(IsOpen(old));
    EXPECT_TRUE(IsOpen(fresh));
    owner.Reset();
    EXPECT_FALSE(IsOpen(fresh));
    // One close for old at the assignment, one for fresh at Reset; the moved-from temporary adds
    // none.
    EXPECT_EQ(Closes(), 2);
}

TEST_F(HostFdTest, ReleaseHandsTheDescriptorOnUnclosed) {
    int fd = OpenNull();
    {
        HostFd owner(fd);
        EXPECT_EQ(owner.Release(), fd);
        EXPECT_EQ(owner.Close(), 0);  // nothing held
    }
    EXPECT_TRUE(IsOpen(fd));
    EXPECT_EQ(Closes(), 0);
    close(fd);
}

TEST_F(HostFdTest, CloseReportsAFailedCloseAndReleasesTheDescriptor) {
    dos::faults::FailCall(Call::Close, 1, EIO);
    int fd = OpenNull();
    {
        HostFd owner(fd);
        errno = 0;
        EXPECT_EQ(owner.Close(), -1);
        EXPECT_EQ(errno, EIO);
        EXPECT_FALSE(owner.IsOpen());
    }
    // The close reports EIO, yet the number is gone.
    EXPECT_FALSE(IsOpen(fd));
    EXPECT_EQ(Closes(), 1);  // not closed a second time at the end of the scope
}

TEST_F(HostFdTest, AnUncheckedCloseKeepsTheErrorOfTheFailureBeforeIt) {
    dos::faults::FailCall(Call::Close, 1, EIO);
    HostFd owner(OpenNull());
    // Set after the open, so that only Reset's failing close could replace it with EIO.
    errno = EEXIST;
    owner.Reset();
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Closes(), 1);
}

}  // namespace
