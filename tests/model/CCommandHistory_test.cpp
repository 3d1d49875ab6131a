/*
 * Drives the command history with logging commands and checks where each one stands and when it is
 * freed. A command moves between the done and undone lists through Undo and Redo, while a finished
 * list keeps commands that ended without being committed. The history owns what it lists, so the
 * logged "free" events show both lost and repeated deletions. The last test covers recall, which
 * picks either a measure command from a factory or the latest done command.
 */
#include "model/CCommandHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A command that logs what the history does with it, its deletion included.
struct Log {
  std::vector<std::string> events;
};

// Writes to a Log it does not own, also from its destructor. Each test therefore declares the Log
// before the history, so that the log is still alive when the history frees its commands.
class LoggedCommand : public CUndoStep {
public:
  LoggedCommand(Log *log, std::string name) : m_log(log), m_name(std::move(name)) {}
  ~LoggedCommand() override { m_log->events.push_back("free " + m_name); }
  void SetState(int state) override { m_state = state; }
  void Undo() override { m_log->events.push_back("undo " + m_name); }
  void Redo() override { m_log->events.push_back("redo " + m_name); }
  int m_state = 4;

private:
  Log *m_log;
  std::string m_name;
};

TEST(CommandHistory, UndoRedoMoveWholeCommands) {
  Log log;
  CCommandHistory history;
  EXPECT_FALSE(history.Undo());
  EXPECT_FALSE(history.Redo());
  EXPECT_FALSE(history.IsUndoAvailable());

  auto *a = new LoggedCommand(&log, "a");
  auto *b = new LoggedCommand(&log, "b");
  history.AddCommand(a);
  history.AddCommand(b);
  EXPECT_TRUE(history.IsUndoAvailable());
  EXPECT_EQ(history.GetCommandCount(), 2);

  EXPECT_TRUE(history.Undo());
  EXPECT_EQ(b->m_state, COMMAND_STATE_UNDONE);
  EXPECT_TRUE(history.IsRedoAvailable());
  EXPECT_TRUE(history.IsUndoAvailable());
  // The count follows the done list only: the undone command still exists but is no longer
  // counted.
  EXPECT_EQ(history.GetCommandCount(), 1);
  EXPECT_TRUE(history.Undo());
  EXPECT_FALSE(history.IsUndoAvailable());
  EXPECT_FALSE(history.Undo());
  // Undone commands are pushed as they are taken back, so the last one, a, is the first to be
  // redone and the original order returns.
  EXPECT_EQ(history.GetUndone(), (std::vector<CUndoStep *>{b, a})) << "the most recently undone last";

  EXPECT_TRUE(history.Redo());
  EXPECT_EQ(a->m_state, COMMAND_STATE_REDONE);
  EXPECT_TRUE(history.IsUndoAvailable());
  EXPECT_TRUE(history.Redo());
  EXPECT_FALSE(history.IsRedoAvailable());
  EXPECT_EQ(history.GetDone(), (std::vector<CUndoStep *>{a, b}));
  EXPECT_EQ(log.events, (std::vector<std::string>{"undo b", "undo a", "redo a", "redo b"}));
}

TEST(CommandHistory, NewCommitFreesUndoneCommandsAndEndsRedo) {
  Log log;
  CCommandHistory history;
  history.AddCommand(new LoggedCommand(&log, "a"));
  history.AddCommand(new LoggedCommand(&log, "b"));
  history.Undo();
  history.Undo();
  history.AddCommand(new LoggedCommand(&log, "c"));
  EXPECT_FALSE(history.IsRedoAvailable());
  EXPECT_FALSE(history.Redo());
  EXPECT_EQ(history.GetDone().size(), 1u);
  // Nothing is freed by the undos themselves. The new commit drops the undone list from front to
  // back, which gives b before a.
  EXPECT_EQ(log.events, (std::vector<std::string>{"undo b", "undo a", "free b", "free a"}));
}

// Every command stands on one list at most, so nothing the history owns is
// freed twice or while it is still listed (ASan reports either).
TEST(CommandHistory, EachCommandIsHeldOnce) {
  Log log;
  {
    CCommandHistory history;
    auto *recorded = new LoggedCommand(&log, "recorded");
    history.AddCommand(recorded);
    history.AddCommand(recorded); // recorded twice before it ended
    EXPECT_EQ(history.GetDone().size(), 1u);

    // The command is already on the done list, so it is not taken in again; a second listing would
    // have it deleted twice.
    history.AddFinished(recorded); // then ended with keep set
    EXPECT_TRUE(history.GetFinished().empty());

    auto *cancelled = new LoggedCommand(&log, "cancelled");
    history.AddFinished(cancelled);
    history.AddFinished(cancelled);
    EXPECT_EQ(history.GetFinished().size(), 1u);

    history.Undo();
    // The same holds for a command on the undone list: it can still be redone, so only the
    // cancelled one remains listed as finished.
    history.AddFinished(recorded); // undone: still the history's
    EXPECT_EQ(history.GetFinished().size(), 1u);
    history.Redo();

    auto *late = new LoggedCommand(&log, "late");
    history.AddFinished(late);
    // Moves the command from the finished list to the done list. By the check below the finished
    // list is empty and the cancelled command has been freed, but the one being committed must
    // survive.
    history.AddCommand(late); // kept as finished, then committed after all
    EXPECT_TRUE(history.GetFinished().empty());
    EXPECT_EQ(history.GetDone(), (std::vector<CUndoStep *>{recorded, late}));
    EXPECT_EQ(log.events, (std::vector<std::string>{"undo recorded", "redo recorded", "free cancelled"}));
    log.events.clear();
  }
  // The history's destructor has run at the end of the block. Sorting leaves the order of deletion
  // open and checks only that each command was freed exactly once.
  std::sort(log.events.begin(), log.events.end());
  EXPECT_EQ(log.events, (std::vector<std::string>{"free late", "free recorded"}));
}

TEST(CommandHistory, ClearingListsFreesTheirCommands) {
  Log log;
  CCommandHistory history;
  history.AddCommand(new LoggedCommand(&log, "a"));
  history.AddCommand(new LoggedCommand(&log, "b"));
  history.Undo();
  // Each clear frees its own list alone: b, which was undone, goes here, and a stays on the done
  // list until ClearDone.
  history.ClearUndone();
  EXPECT_FALSE(history.IsRedoAvailable());
  history.ClearDone();
  EXPECT_FALSE(history.IsUndoAvailable());
  EXPECT_FALSE(history.Undo());
  EXPECT_EQ(log.events, (std::vector<std::string>{"undo b", "free b", "free a"}));
}

TEST(CommandHistory, RecallKinds) {
  Log log;
  CCommandHistory history;
  std::vector<int> made;
  // Lives on the stack, so the history may hand it out on recall but must never delete it. The
  // factory's result stays outside the owned lists.
  LoggedCommand measure(&log, "measure");
  history.SetMeasureFactory([&](int kind) -> CUndoStep * {
    made.push_back(kind);
    return &measure;
  });
  EXPECT_EQ(history.GetRecallKind(), RECALL_NONE);
  EXPECT_FALSE(history.CanRecall());
  EXPECT_EQ(history.CreateRecallCommand(), nullptr);

  for (int kind = RECALL_MEASURE_VERTEX; kind <= RECALL_MEASURE_ANGLE; ++kind) {
    SCOPED_TRACE(kind);
    history.SetRecallKind(kind);
    EXPECT_TRUE(history.IsMeasureRecall());
    EXPECT_TRUE(history.CanRecall()) << "a measure command recalls with nothing done";
    EXPECT_EQ(history.CreateRecallCommand(), &measure);
  }
  // The factory receives the recall kind unchanged and is called once per recall; CanRecall and
  // IsMeasureRecall do not call it.
  EXPECT_EQ(made, (std::vector<int>{2, 3, 4, 5, 6}));

  history.SetRecallKind(RECALL_LAST_COMMAND);
  EXPECT_FALSE(history.IsMeasureRecall());
  // Recalling the last command depends on the done list, which is still empty, unlike the measure
  // kinds above.
  EXPECT_FALSE(history.CanRecall());
  auto *a = new LoggedCommand(&log, "a");
  auto *b = new LoggedCommand(&log, "b");
  history.AddCommand(a);
  history.AddCommand(b);
  EXPECT_TRUE(history.CanRecall());
  EXPECT_EQ(history.CreateRecallCommand(), b);
  history.Undo();
  EXPECT_EQ(history.CreateRecallCommand(), a) << "recall follows the done list";

  history.ResetRecall();
  EXPECT_EQ(history.GetRecallKind(), RECALL_NONE);
  // Resetting the recall also empties the done list, where a still stood after the undo.
  EXPECT_EQ(history.GetCommandCount(), 0);
  EXPECT_FALSE(history.IsUndoAvailable());
}

} // namespace
