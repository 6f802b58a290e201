#include "terminal/tee_printer.h"

#include <gtest/gtest.h>

#include "terminal/color.h"
#include "terminal/color_guard.h"

namespace zorvit::terminal {
namespace {

TEST(TeePrinterTest, BucketGetsAColourFreeCopy) {
  ColorGuard color(true);
  StringWriter terminal, bucket;
  TeePrinter printer(terminal);
  printer.SetOutputBucket(&bucket);
  std::string failed = FailureColor("FAILED");
  EXPECT_EQ(printer.Print(failed), failed.size());
  EXPECT_EQ(terminal.text(), failed);
  EXPECT_EQ(bucket.text(), "FAILED");
}

TEST(TeePrinterTest, DisabledTerminalStillFillsTheBucket) {
  StringWriter terminal, bucket;
  TeePrinter printer(terminal);
  printer.SetOutputBucket(&bucket);
  printer.DisableTerminalOutput(true);
  EXPECT_EQ(printer.Printf("%d items", 3), 0u);
  EXPECT_EQ(printer.Println("more"), 0u);
  EXPECT_EQ(terminal.text(), "");
  EXPECT_EQ(bucket.text(), "3 itemsmore");

  printer.DisableTerminalOutput(false);
  printer.Print("on");
  EXPECT_EQ(terminal.text(), "on");
}

TEST(TeePrinterTest, PrintlnAddsTheLineFeedOnTheTerminalOnly) {
  StringWriter terminal, bucket;
  TeePrinter printer(terminal);
  printer.SetOutputBucket(&bucket);
  EXPECT_EQ(printer.Println("text"), 5u);
  EXPECT_EQ(terminal.text(), "text\n");
  EXPECT_EQ(bucket.text(), "text");
}

TEST(TeePrinterTest, WithoutABucketTheCopyIsDiscarded) {
  StringWriter terminal, bucket;
  TeePrinter printer(terminal);
  printer.SetOutputBucket(&bucket);
  printer.SetOutputBucket(nullptr);
  printer.Print("x");
  EXPECT_EQ(terminal.text(), "x");
  EXPECT_EQ(bucket.text(), "");
}

TEST(TeePrinterTest, PrintSpacesOnlyBetweenNonTexts) {
  StringWriter terminal;
  TeePrinter printer(terminal);
  printer.Print("a", 1, 2, "b", true, 3.5);
  EXPECT_EQ(terminal.text(), "a1 2btrue 3.5");
}

}  // namespace
}  // namespace zorvit::terminal
