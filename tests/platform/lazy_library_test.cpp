// Libraries opened on first use: a table is filled whole or not at all, and
// a missing library or function is told by name instead of calling null.
#include "platform/lazy_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavrel::platform {
namespace {

using CosFunction = double (*)(double);

struct Case {
  const char* label;
  std::initializer_list<const char*> sonames;
  const char* second;  // the second function of the table
  bool loads;
  const char* problem;  // part of Problem() when it does not load
};

TEST(LazyLibrary, FillsTheWholeTableOrNoneOfIt) {
  const Case cases[] = {
      {"present", {"libm.so.6"}, "sqrt", true, ""},
      {"looked for in every library", {"libc.so.6", "libm.so.6"}, "sqrt", true, ""},
      {"missing library", {"libm.so.6", "libkavrel-no-such-library.so.9"}, "sqrt", false,
       "libkavrel-no-such-library.so.9 does not load"},
      {"missing function", {"libm.so.6"}, "kavrel_no_such_function", false, "lacks kavrel_no_such_function"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CosFunction cosine = nullptr;
    void* second = nullptr;
    const LazySymbol symbols[] = {{"cos", reinterpret_cast<void**>(&cosine)}, {c.second, &second}};
    LazyLibrary library("maths", c.sonames, symbols, 2);
    EXPECT_EQ(library.Load(), c.loads);
    EXPECT_EQ(library.Load(), c.loads);  // the first answer stays
    if (c.loads) {
      ASSERT_NE(cosine, nullptr);
      EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
      EXPECT_NE(second, nullptr);
      EXPECT_TRUE(library.Problem().empty());
    } else {
      // Found functions are not handed out either: a caller that checks
      // one slot must not find the table half usable.
      EXPECT_EQ(cosine, nullptr);
      EXPECT_EQ(second, nullptr);
      EXPECT_NE(library.Problem().find("maths"), std::string::npos) << library.Problem();
      EXPECT_NE(library.Problem().find(c.problem), std::string::npos) << library.Problem();
    }
  }
}

}  // namespace
}  // namespace kavrel::platform
