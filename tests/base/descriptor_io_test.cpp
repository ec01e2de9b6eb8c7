/*
 * Checks write_all, send_all and copy_all using a 1 MiB payload, larger than a pipe or socket
 * buffer holds, so that short writes happen and must be carried on. In the pipe and socket tests,
 * a reader thread drains the other end until end of file while the main thread writes.
 */
#include "base/descriptor_io.hpp"

#include "base/descriptor.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace veskaro {
namespace {

namespace fs = std::filesystem;

// Reads until end of file or an error; on an error it returns what it has read so far.
std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    while (true) {
        auto const got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// More than a pipe or a socket buffer holds, so the writes come back short and are carried on.
std::string const large(1 << 20, 'v');

TEST(WriteAll, WritesAllOfALargeBufferThroughAPipe)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    Descriptor reader(ends[0]);
    Descriptor writer(ends[1]);
    std::string received;
    std::thread reading([&] { received = read_all(reader.get()); });
    EXPECT_TRUE(write_all(writer.get(), large));
    // Closing the writer gives the reader its end of file; without it, join would never return.
    writer = Descriptor();
    reading.join();
    EXPECT_EQ(received, large);
}

TEST(WriteAll, AClosedDescriptorFailsWithTheSystemsReason)
{
    auto const written = write_all(-1, "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), std::errc::bad_file_descriptor);
}

TEST(SendAll, SendsAllOfALargeBufferAndAGonePeerIsAFailureNotASignal)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    Descriptor near(ends[0]);
    Descriptor far(ends[1]);
    std::string received;
    std::thread reading([&] {
        received = read_all(far.get());
        far = Descriptor();
    });
    EXPECT_TRUE(send_all(near.get(), large));
    ::shutdown(near.get(), SHUT_WR);
    reading.join();
    EXPECT_EQ(received, large);

    auto const sent = send_all(near.get(), "anyone there?");
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), std::errc::broken_pipe);
}

TEST(CopyAll, CopiesFromEachCurrentPosition)
{
    testing::TempFolder temp;
    std::ofstream(temp / "from", std::ios::binary) << "skip:" << large;
    Descriptor in(::open((temp / "from").c_str(), O_RDONLY | O_CLOEXEC));
    Descriptor out(::open((temp / "to").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_TRUE(write_all(out.get(), "kept:"));
    // The input is at offset 5 and the output is after "kept:", so copy_all must start from both
    // current positions.
    ASSERT_EQ(::lseek(in.get(), 5, SEEK_SET), 5);
    ASSERT_TRUE(copy_all(in.get(), out.get()));
    std::ifstream copied(temp / "to", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "kept:" + large);
}

}
}
