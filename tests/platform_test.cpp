// The platform pieces the control code stands on: named shared mappings (create, find by name,
// size check, descriptor list, huge-page fallback) and the saturating decimal parse.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "platform/parse.h"
#include "platform/shared_memory.h"

namespace {

bool fd_listed(int fd) {
  int fds[64];
  const int n = shared_mapping_fds(fds, 64);
  for (int i = 0; i < n; ++i)
    if (fds[i] == fd) return true;
  return false;
}

TEST(SharedMemory, CreatedMappingIsZeroedAndFoundByItsName) {
  SharedMapping a;
  ASSERT_TRUE(create_shared_mapping("MORV_PLATFORM_TEST_A", 3 * 4096 + 100, &a));
  ASSERT_NE(a.address, nullptr);
  EXPECT_EQ(a.size, std::size_t(3 * 4096 + 100));
  EXPECT_TRUE(fd_listed(a.fd));
  const unsigned char* bytes = static_cast<const unsigned char*>(a.address);
  for (std::size_t i = 0; i < a.size; ++i) ASSERT_EQ(bytes[i], 0) << i;

  // The same process holds the descriptor, so "opening by name" finds it as a child would.
  SharedMapping b;
  ASSERT_TRUE(open_shared_mapping("MORV_PLATFORM_TEST_A", 3 * 4096 + 100, &b));
  EXPECT_NE(b.address, a.address);
  EXPECT_NE(b.fd, a.fd);
  static_cast<char*>(a.address)[5000] = 42;
  EXPECT_EQ(static_cast<char*>(b.address)[5000], 42) << "both views share the memory";

  // A larger size than the object's, another name, or a name that only begins like it: refused.
  SharedMapping c;
  EXPECT_FALSE(open_shared_mapping("MORV_PLATFORM_TEST_A", 4 * 4096, &c));
  EXPECT_FALSE(open_shared_mapping("MORV_PLATFORM_TEST_B", 4096, &c));
  EXPECT_FALSE(open_shared_mapping("MORV_PLATFORM_TEST_", 4096, &c));
  EXPECT_EQ(c.address, nullptr);

  const int fd = a.fd;
  release_shared_mapping(&a);
  EXPECT_EQ(a.address, nullptr);
  EXPECT_EQ(a.fd, -1);
  EXPECT_FALSE(fd_listed(fd));
  EXPECT_TRUE(fd_listed(b.fd));
  release_shared_mapping(&b);
  EXPECT_FALSE(open_shared_mapping("MORV_PLATFORM_TEST_A", 4096, &c)) << "gone with its holders";
}

TEST(SharedMemory, HugePageAttemptFailsCleanlyOrGivesWholePages) {
  const std::size_t page = huge_page_size();
  SharedMapping m;
  const std::size_t size = page != 0 ? page : 2 * 1024 * 1024;
  if (create_shared_mapping("MORV_PLATFORM_TEST_HUGE", size, &m, true)) {
    EXPECT_EQ(m.size, size);
    static_cast<char*>(m.address)[size - 1] = 1;
    release_shared_mapping(&m);
  } else {
    // Without reserved huge pages: nothing mapped, no descriptor left behind.
    EXPECT_EQ(m.address, nullptr);
    EXPECT_EQ(m.fd, -1);
    SharedMapping probe;
    EXPECT_FALSE(open_shared_mapping("MORV_PLATFORM_TEST_HUGE", 1, &probe));
  }
}

TEST(Parse, Int32InTheMannerOfStrtolSaturating) {
  struct Case {
    const char* text;
    int value;
    int consumed;
  } cases[] = {
      {"42", 42, 2},
      {"  \t42x", 42, 5},
      {"+7", 7, 2},
      {"-13 5", -13, 3},
      {"", 0, 0},
      {"abc", 0, 0},
      {"-", 0, 0},
      {" - 5", 0, 0},
      {"2147483647", INT_MAX, 10},
      {"2147483648", INT_MAX, 10},
      {"-2147483648", INT_MIN, 11},
      {"-2147483649", INT_MIN, 11},
      {"99999999999999999999999999", INT_MAX, 26},
      {"-99999999999999999999999999", INT_MIN, 27},
      {"0000000000000000000000000012", 12, 28},
  };
  for (const Case& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(parse_int32(c.text, &end), c.value) << c.text;
    EXPECT_EQ(end - c.text, c.consumed) << c.text;
  }
}

}  // namespace
