/*
 * Checks waitReadable on one end of a connected local stream pair after the other end is written
 * to, closed, or left alone. A zero timeout means the call only looks at what is already pending,
 * and a positive timeout means it waits for a first byte. The parameterized suite maps each peer
 * action to the expected SocketWaitResult: data and a closed peer both count as Ready, and only a
 * quiet peer gives TimedOut. An invalid descriptor must give Failed.
 */
#include "db/SocketWait.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <functional>

namespace {

// A connected pair: the test looks at one end and acts on the other, as the server does on a session.
struct SocketPair
{
    // -1 marks an end that is not open; if socketpair fails both ends stay -1, and each test stops
    // at its ASSERT_GE.
    int ours = -1;
    int peer = -1;
    SocketPair()
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            ours = fds[0];
            peer = fds[1];
        }
    }
    ~SocketPair()
    {
        closeEnd(ours);
        closeEnd(peer);
    }
    // Setting fd to -1 after closing lets the destructor skip an end a test already closed, so the
    // descriptor is never closed twice.
    static void closeEnd(int& fd)
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

struct WaitCase
{
    const char* name;
    std::function<void(SocketPair&)> peerDoes;
    SocketWaitResult expected;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const WaitCase& waitCase, std::ostream* os)
{
    *os << waitCase.name;
}

class SocketWaitTest : public ::testing::TestWithParam<WaitCase>
{ };

TEST_P(SocketWaitTest, LooksWithoutWaiting)
{
    SocketPair pair;
    ASSERT_GE(pair.ours, 0);
    GetParam().peerDoes(pair);
    EXPECT_EQ(waitReadable(pair.ours, 0), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    PeerActions, SocketWaitTest,
    ::testing::Values(
        WaitCase { "Quiet", [](SocketPair&) {}, SocketWaitResult::TimedOut },
        WaitCase { "DataWaiting", [](SocketPair& p) { ASSERT_EQ(write(p.peer, "X", 1), 1); }, SocketWaitResult::Ready },
        WaitCase { "PeerClosed", [](SocketPair& p) { SocketPair::closeEnd(p.peer); }, SocketWaitResult::Ready },
        WaitCase { "PeerWroteThenClosed",
                   [](SocketPair& p) {
                       ASSERT_EQ(write(p.peer, "bye", 3), 3);
                       SocketPair::closeEnd(p.peer);
                   },
                   SocketWaitResult::Ready }),
    [](const ::testing::TestParamInfo<WaitCase>& testCase) { return std::string(testCase.param.name); });

TEST(SocketWait, NoSocketIsAFailureNotAQuietSession)
{
    EXPECT_EQ(waitReadable(-1, 0), SocketWaitResult::Failed);
}

TEST(SocketWait, ATimeoutWaitsForTheFirstByte)
{
    SocketPair pair;
    ASSERT_GE(pair.ours, 0);
    // Nothing written yet, so 20 ms must run out. After the write, the 5000 ms bound only limits a
    // broken run, because the byte is already pending.
    EXPECT_EQ(waitReadable(pair.ours, 20), SocketWaitResult::TimedOut);
    ASSERT_EQ(write(pair.peer, "X", 1), 1);
    EXPECT_EQ(waitReadable(pair.ours, 5000), SocketWaitResult::Ready);
}

} // namespace
