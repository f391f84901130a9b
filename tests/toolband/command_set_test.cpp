#include "toolband/engine/command_set.h"

#include <gtest/gtest.h>

#include "tests/toolband/test_command.h"

namespace lumexo {
namespace {

class CountedCommand : public test::TestCommand {
  public:
    CountedCommand(const char* name, int& destroyed) : TestCommand(name), m_destroyed(destroyed) {}
    ~CountedCommand() override { ++m_destroyed; }

  private:
    int& m_destroyed;
};

TEST(CommandSetTest, CommandsAreFoundByExactNameAndListedInAddingOrder) {
    int destroyed = 0;
    {
        CommandSetC set;
        for (const char* name : {"Lumexo.Home", "Lumexo.Help", "ToolBand.Nop"})
            EXPECT_EQ(set.AddCommand(std::make_unique<CountedCommand>(name, destroyed)), nullptr);
        EXPECT_EQ(set.GetCommandNames(),
                  (std::vector<std::string>{"Lumexo.Home", "Lumexo.Help", "ToolBand.Nop"}));
        ASSERT_NE(set.FindCommand("Lumexo.Help"), nullptr);
        EXPECT_EQ(set.FindCommand("Lumexo.Help")->GetName(), "Lumexo.Help");
        EXPECT_EQ(set.GetCommand("Lumexo.Help"), set.FindCommand("Lumexo.Help"));
        EXPECT_EQ(set.FindCommand("lumexo.help"), nullptr) << "names compare case-sensitively";
        EXPECT_EQ(set.FindCommand(""), nullptr);
    }
    EXPECT_EQ(destroyed, 3) << "the set owns its commands";
}

TEST(CommandSetTest, SecondCommandOfANameIsHandedBackUntouched) {
    int destroyed = 0;
    CommandSetC set;
    auto first = std::make_unique<CountedCommand>("Lumexo.Cache", destroyed);
    CommandI* kept = first.get();
    EXPECT_EQ(set.AddCommand(std::move(first)), nullptr);
    auto refused = set.AddCommand(std::make_unique<CountedCommand>("Lumexo.Cache", destroyed));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(destroyed, 0) << "neither added nor deleted";
    EXPECT_EQ(set.FindCommand("Lumexo.Cache"), kept);
    EXPECT_EQ(set.GetCommandNames().size(), 1u);
}

TEST(CommandSetTest, RemoveCommandDeletesItsOwnCommandsOnly) {
    int destroyed = 0;
    CommandSetC set;
    (void)set.AddCommand(std::make_unique<CountedCommand>("A", destroyed));
    (void)set.AddCommand(std::make_unique<CountedCommand>("B", destroyed));
    CountedCommand stranger("A", destroyed);
    EXPECT_FALSE(set.RemoveCommand(&stranger)) << "same name, other object";
    EXPECT_FALSE(set.RemoveCommand(nullptr));
    EXPECT_TRUE(set.RemoveCommand(set.FindCommand("A")));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(set.FindCommand("A"), nullptr);
    EXPECT_EQ(set.GetCommandNames(), (std::vector<std::string>{"B"}));
    // The name may be used again.
    EXPECT_EQ(set.AddCommand(std::make_unique<CountedCommand>("A", destroyed)), nullptr);
}

}  // namespace
}  // namespace lumexo
