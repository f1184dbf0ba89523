// Content modules shown by a Loader through the registered format.
#include <gtest/gtest.h>

#include "content/content_module.h"
#include "content_samples.h"
#include "platform/display_nodes.h"
#include "test_support.h"

namespace lumora {
namespace {

// Puts one Loader on the stage of a test runtime and counts the Complete events it sends, so a
// test can tell one completion from none or from two.
class ContentModuleTest : public ::testing::Test {
 protected:
  ContentModuleTest() {
    registerContentModuleFormat(t->modules());
    loader = std::make_shared<Loader>();
    t->stage()->addChild(loader);
    loader->addEventListener(events::Complete, ListenerKey{this, "done"}, [this](Event&) { ++completions; });
  }

  // Declared before the loader, so the runtime is still there when the fixture lets go of its
  // loader: members are destroyed in reverse order.
  testing::TestRuntime t;
  std::shared_ptr<Loader> loader;
  int completions = 0;
};

TEST_F(ContentModuleTest, LoadBytesShowsTheContent) {
  loader->loadBytes(testing::sampleBytes());
  EXPECT_FALSE(loader->content()) << "a load completes on a later tick";
  t->runFrames(2);
  EXPECT_EQ(completions, 1);
  auto root = loader->content();
  ASSERT_TRUE(root);
  auto title = findAs<TextField>(*root, "title");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text, "What is 7 × 8?");
  EXPECT_TRUE(root->ownScope()) << "the content is a module of its own";
}

TEST_F(ContentModuleTest, ARefusedDocumentShowsNothingAndSaysWhy) {
  loader->loadBytes(testing::toBytes("{\"format\":\"lumora-content\",\"version\":9}"));
  // One frame more than the successful load above is given, so a Complete that came late would
  // still be counted.
  t->runFrames(3);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(loader->content());
  ASSERT_FALSE(t.diags.empty());
  EXPECT_NE(t.diags.back().find("unsupported version"), std::string::npos) << t.diags.back();
}

TEST_F(ContentModuleTest, ANewLoadReplacesTheShownContent) {
  loader->loadBytes(testing::sampleBytes());
  t->runFrames(2);
  auto first = loader->content();
  auto doc = testing::sampleDocument();
  // Node 1 of the sample is the title, the field read back below.
  doc["nodes"][1]["text"] = "Second";
  loader->loadBytes(testing::toBytes(doc.dump()));
  t->runFrames(2);
  ASSERT_TRUE(loader->content());
  EXPECT_NE(loader->content(), first);
  EXPECT_EQ(findAs<TextField>(*loader->content(), "title")->text, "Second");
  // The first content has to leave the loader's children; if it merely lay under the new one,
  // there would be two.
  EXPECT_EQ(loader->children().size(), 1u);
}

}  // namespace
}  // namespace lumora
