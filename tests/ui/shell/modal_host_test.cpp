#include "ui/shell/modal_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "i18n/language.h"
#include "ui/headless.h"
#include "ui/shell/modal_frame.h"
#include "ui/shell/prompt_bodies.h"
#include "ui/widgets/theme.h"

namespace tamsel::ui::shell {
namespace {

using commands::AppCommand;
using std::chrono::seconds;

// Bodies whose out-slots a test scripts; without a script, the built-in bodies.
class ScriptedBodies : public DialogBodies {
 public:
  std::function<void(Ui&, DialogBodyIo&)> script;
  void show_body(Ui& ui, DialogBodyIo& io) override {
    if (script) {
      script(ui, io);
    } else {
      DialogBodies::show_body(ui, io);
    }
  }
};

// The window: one button under everything, then the hosted dialogs and windows, every frame.
class ModalHostTest : public ::testing::Test {
 protected:
  ModalHostTest() {
    i18n::set_ui_language("en-US");
    apply_theme_palette_to_style(default_theme_palette(), ctx_);
    values_.now = start_;
    drive_ = std::make_unique<HeadlessDriver>(ctx_, [this](Context& c) { frame(c); });
  }

  void frame(Context& c) {
    c.background([this](Ui& ui) {
      ui.add_space(200.0f);
      if (ui.button("under", "Under").clicked()) ++under_clicks_;
    });
    const auto first = show_hosted_dialogs(c, shell_, values_, bodies_, commands_);
    const auto last = show_last_hosted_windows(c, shell_, values_, bodies_, commands_);
    held_ = first.holds_input || last.holds_input;
    if (first.link_to_open) links_.push_back(*first.link_to_open);
  }

  // Two frames: windows that fit their contents take their size in the first.
  void settle() { drive_->steps(2); }
  const WidgetRecord* button(std::string_view label) const { return drive_->log().find_by_label("button", label); }
  bool click_button(std::string_view label) {
    const WidgetRecord* r = button(label);
    if (!r) return false;
    drive_->click_at(r->rect.center());
    return true;
  }
  void click_outside() { drive_->click_at({6.0f, 6.0f}); }
  void click_under() { drive_->click_at(button("Under")->rect.center()); }
  std::vector<std::uint16_t> take_codes() {
    std::vector<std::uint16_t> codes;
    for (const auto& c : commands_) codes.push_back(c.code);
    commands_.clear();
    return codes;
  }
  bool drawn(HostedDialog d) const { return drive_->find(hosted_dialog_id(d)) != nullptr; }

  Context ctx_;
  ShellState shell_;
  HostedDialogs& d_ = shell_.dialogs;
  DialogFrameValues values_;
  ScriptedBodies bodies_;
  CommandList commands_;
  std::unique_ptr<HeadlessDriver> drive_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::time_point{} + seconds(1000);
  int under_clicks_ = 0;
  bool held_ = false;
  std::vector<std::string> links_;
};

TEST_F(ModalHostTest, AModalBlocksClicksUnderItAndABackdropClickDismissesIt) {
  settle();
  click_under();
  EXPECT_EQ(under_clicks_, 1);
  EXPECT_FALSE(held_);

  d_.message_dialog = MessageDialog{"Saved", "All done."};
  EXPECT_TRUE(hosted_dialogs_hold_input(shell_, values_));
  settle();
  EXPECT_TRUE(held_);
  EXPECT_EQ(shell_.modal_dialog, static_cast<std::uint32_t>(HostedDialog::message));
  click_under();  // lands on the backdrop: a dismiss, not a click under it
  EXPECT_EQ(under_clicks_, 1);
  EXPECT_FALSE(d_.message_dialog);
  drive_->step();
  EXPECT_FALSE(held_);
  EXPECT_FALSE(shell_.modal_dialog);
  click_under();
  EXPECT_EQ(under_clicks_, 2);
}

TEST_F(ModalHostTest, TheNoticeShowsItsIconTitleAndBodyAndOkClosesIt) {
  d_.message_dialog = MessageDialog{"Could not open", "The file is damaged."};
  settle();
  EXPECT_TRUE(drawn(HostedDialog::message));
  const WidgetRecord* icon = drive_->log().find_by_label("label", "\uE182");
  const WidgetRecord* title = drive_->log().find_by_label("label", "Could not open");
  const WidgetRecord* body = drive_->log().find_by_label("label", "The file is damaged.");
  ASSERT_TRUE(icon && title && body);
  EXPECT_LE(icon->rect.max.x, title->rect.min.x);  // the icon leads the heading's row
  EXPECT_LT(title->rect.max.y, body->rect.min.y + 1.0f);
  EXPECT_FALSE(button("Close"));  // the notice's own body, not the stand-in
  ASSERT_TRUE(click_button("OK"));
  EXPECT_FALSE(d_.message_dialog);
  EXPECT_TRUE(commands_.empty());
  drive_->step();
  EXPECT_FALSE(drawn(HostedDialog::message));

  // With the keyboard focus on OK, Enter closes it as a click does.
  d_.message_dialog = MessageDialog{"Could not save", "The disk is full."};
  settle();
  ASSERT_TRUE(button("OK"));
  ctx_.request_focus(button("OK")->id);
  drive_->step();
  EXPECT_TRUE(d_.message_dialog);
  drive_->press_key(Key::enter);
  EXPECT_FALSE(d_.message_dialog);
}

TEST_F(ModalHostTest, EscapeDismissesOnlyTheTopmostModal) {
  d_.message_dialog = MessageDialog{"Note", "Text"};
  d_.close_document_prompt = CloseDocumentPrompt{7, "Sketch"};
  settle();
  drive_->press_key(Key::escape);
  EXPECT_TRUE(d_.message_dialog);
  EXPECT_FALSE(d_.close_document_prompt);
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodeGiveUpClose});
  // A modifier makes it another key.
  Modifiers shift;
  shift.shift = true;
  drive_->press_key(Key::escape, shift);
  EXPECT_TRUE(d_.message_dialog);
  drive_->press_key(Key::escape);
  EXPECT_FALSE(d_.message_dialog);
}

TEST_F(ModalHostTest, EscapeLeavesAModalWithAnOpenPopupAlone) {
  const Id popup = Id::from_name("modal_test_popup");
  bool open_popup = false;
  bodies_.script = [&](Ui& ui, DialogBodyIo&) {
    ui.label("Body");
    if (std::exchange(open_popup, false)) ui.ctx().open_popup(popup);
    ui.popup(popup, [](Ui& inner) { inner.label("Choice"); });
  };
  d_.message_dialog = MessageDialog{"Note", "Text"};
  settle();
  open_popup = true;
  drive_->step();
  ASSERT_TRUE(drive_->log().find_by_label("label", "Choice"));
  drive_->key_down(Key::escape);
  drive_->step();
  EXPECT_TRUE(d_.message_dialog);
}

TEST_F(ModalHostTest, CloseDocumentPromptAnswers) {
  struct Case {
    const char* action;  // a button label, or "" for a click outside
    std::vector<std::uint16_t> codes;
  };
  const Case cases[] = {{"Save", {kCodeSaveAndCloseTab}},
                        {"Close without saving", {kCodeCloseTabWithoutSaving}},
                        {"Cancel", {kCodeGiveUpClose}},
                        {"", {kCodeGiveUpClose}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    d_.close_document_prompt = CloseDocumentPrompt{42, "Poster"};
    settle();
    ASSERT_TRUE(drive_->log().find_by_label("label", "Close \"Poster\"?"));
    if (*c.action) {
      ASSERT_TRUE(click_button(c.action));
    } else {
      click_outside();
    }
    EXPECT_FALSE(d_.close_document_prompt);
    const auto queued = commands_;
    EXPECT_EQ(take_codes(), c.codes);
    if (c.codes.front() != kCodeGiveUpClose) {
      EXPECT_EQ(queued.front().payload, commands::CommandPayload(std::int64_t{42}));
    }
  }
}

TEST_F(ModalHostTest, BookPromptHeadingsAndAnswers) {
  const std::pair<std::int32_t, const char*> headings[] = {{0, "Close \"Comic\"?"},
                                                           {1, "Replace \"Comic\" with a new Book?"},
                                                           {2, "Open another Book instead of \"Comic\"?"},
                                                           {3, "Quit with \"Comic\" open?"}};
  for (const auto& [kind, heading] : headings) {
    d_.book_prompt = BookPrompt{"Comic", {kind, "/b/other.tamselbook", 1}};
    settle();
    EXPECT_TRUE(drive_->log().find_by_label("label", heading)) << heading;
  }
  ASSERT_TRUE(click_button("Discard Changes"));
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], (AppCommand{kCodeDiscardBookAndGoOn, commands::PendingBookAction{3, "/b/other.tamselbook", 1}}));
  EXPECT_FALSE(d_.book_prompt);
  commands_.clear();

  d_.book_prompt = BookPrompt{"Comic", {3, {}, 0}};
  settle();
  drive_->press_key(Key::escape);
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodeGiveUpBookAction});
  EXPECT_FALSE(d_.book_prompt);
}

TEST_F(ModalHostTest, ModeSwitchPromptWordsByTargetAndCarriesTheDontAskChoice) {
  d_.mode_switch_prompt = ModeSwitchPrompt{9, "Study"};  // not a mode: worded as Illustration
  settle();
  EXPECT_TRUE(drive_->log().find_by_label("label", "Start a new Illustration document?"));
  EXPECT_TRUE(button("Switch this document"));

  d_.mode_switch_prompt = ModeSwitchPrompt{2, "Study"};
  settle();
  EXPECT_TRUE(drive_->log().find_by_label("label", "Start a new animation?"));
  const WidgetRecord* box = drive_->log().find_by_label("checkbox", "Don't ask again when switching workspace mode");
  ASSERT_TRUE(box);
  drive_->click_at(box->rect.center());
  EXPECT_TRUE(d_.skip_mode_switch_prompt);
  ASSERT_TRUE(click_button("Convert this document"));
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], (AppCommand{kCodeSwitchDocumentMode, commands::ModeSwitchChoice{2, 1}}));
  EXPECT_FALSE(d_.mode_switch_prompt);
}

TEST_F(ModalHostTest, ShapeSizePromptTitlesCreateAndDismiss) {
  const std::tuple<std::uint8_t, const char*, const char*> titles[] = {
      {44, "Rectangle", "Height"}, {46, "Line", "Angle"}, {49, "Spiral", "Height"}, {200, "Rectangle", "Height"}};
  for (const auto& [tool, title, second] : titles) {
    d_.shape_size_prompt = ShapeSizePrompt{10.0f, 20.0f, 120.0f, 30.0f, tool};
    settle();
    EXPECT_TRUE(drive_->log().find_by_label("label", title)) << title;
    EXPECT_TRUE(drive_->log().find_by_label("label", second)) << title;
  }
  ASSERT_TRUE(click_button("Create"));
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], (AppCommand{kCodeCreateShapeOfSize, commands::ShapeSizeValues{200, 10.0f, 20.0f, 120.0f, 30.0f}}));
  EXPECT_EQ(d_.shape_size_prompt.shape_tool, kNoDialogKind);
  commands_.clear();

  d_.shape_size_prompt.shape_tool = 45;
  settle();
  drive_->press_key(Key::escape);
  EXPECT_EQ(d_.shape_size_prompt.shape_tool, kNoDialogKind);
  EXPECT_TRUE(commands_.empty());
}

TEST_F(ModalHostTest, ExportNoticeExpiresAfterTwelveSecondsWithoutInput) {
  d_.export_notice = ExportCompleteNotice{"/out/poster.png", 3, start_};
  drive_->step();
  ASSERT_TRUE(drive_->last_output().repaint_after_seconds);
  EXPECT_LE(*drive_->last_output().repaint_after_seconds, 1.0);
  values_.now = start_ + std::chrono::milliseconds(11999);
  drive_->step();
  EXPECT_TRUE(d_.export_notice);
  values_.now = start_ + seconds(12);
  drive_->step();
  EXPECT_FALSE(d_.export_notice);

  values_.now = start_;
  d_.export_notice = ExportCompleteNotice{"/out/poster.png", 3, start_};
  settle();
  EXPECT_FALSE(held_);  // a notice leaves the window usable
  ASSERT_TRUE(click_button("Show output"));
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], (AppCommand{kCodeShowExportOutput, commands::OutputTarget{"/out/poster.png", 3}}));
  EXPECT_FALSE(d_.export_notice);
}

TEST_F(ModalHostTest, ADismissReplacesWhatTheBodyQueuedLocally) {
  bool dismiss = false;
  bodies_.script = [&](Ui& ui, DialogBodyIo& io) {
    ui.label("Body");
    if (io.dialog == HostedDialog::export_book_pages) io.pending = {7001, {}};
    if (io.dialog == HostedDialog::export_as) io.local = {{7002, {}}, {7003, {}}};
    if (dismiss) request_dialog_close(ui);
  };
  d_.export_book_pages_dialog = OpenDialog{};
  drive_->step();
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{7001});
  dismiss = true;
  drive_->step();
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodeCloseExportBookPages});
  d_.export_book_pages_dialog.reset();

  d_.export_as_dialog = 0;
  dismiss = false;
  drive_->step();
  EXPECT_EQ(take_codes(), (std::vector<std::uint16_t>{7002, 7003}));
  dismiss = true;
  drive_->step();
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodeCloseExportAs});
  // The dialog stays until its close command has run.
  EXPECT_EQ(d_.export_as_dialog, 0);
  // While the Watermark window is open, Export As is hidden, not closed.
  d_.watermark_window_open = true;
  drive_->step();
  EXPECT_FALSE(drawn(HostedDialog::export_as));
  EXPECT_EQ(d_.export_as_dialog, 0);
}

TEST_F(ModalHostTest, PageSetupGetsAtLeastAHundredthOfAPixelPerMillimetre) {
  float seen = -1.0f;
  bodies_.script = [&](Ui&, DialogBodyIo& io) { seen = io.pixels_per_millimetre; };
  for (const float dpi : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), 254.0f}) {
    d_.page_setup_dialog = PageSetupDialog{dpi};
    drive_->step();
    EXPECT_FLOAT_EQ(seen, dpi == 254.0f ? 10.0f : 0.01f) << dpi;
  }
  settle();
  click_outside();
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodeClosePageSetup});
}

TEST_F(ModalHostTest, FilterDialogPreviewsOnceThenOnChangesAndCancelsOnEscape) {
  bool change = false;
  std::uint8_t choice = 2;
  bodies_.script = [&](Ui& ui, DialogBodyIo& io) {
    ui.label("Filter body");
    io.changed = change;
    io.choice = choice;
  };
  shell_.open_filter_dialog = 9;  // Gaussian Blur
  d_.filter_values = {2.5};
  drive_->steps(3);
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodePreviewFilter});
  EXPECT_EQ(drive_->find(hosted_dialog_id(HostedDialog::filter_dialog))->label, "Gaussian Blur");
  change = true;
  drive_->press_key(Key::escape);  // the change comes first, then the cancel
  EXPECT_EQ(take_codes(), (std::vector<std::uint16_t>{kCodePreviewFilter, kCodeCancelFilter}));
  EXPECT_EQ(shell_.open_filter_dialog, kNoFilterDialog);

  // Reopened: a fresh preview; an Escape meant for a message dialog does not cancel it.
  change = false;
  shell_.open_filter_dialog = 0;
  d_.message_dialog = MessageDialog{"Note", "Text"};
  drive_->steps(2);
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodePreviewFilter});
  drive_->press_key(Key::escape);
  EXPECT_EQ(shell_.open_filter_dialog, 0);
  choice = 1;
  drive_->step();
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], (AppCommand{kCodeApplyFilter, commands::FilterDialogValues{0, {2.5}}}));
}

TEST_F(ModalHostTest, LayerEffectsPreviewComesBeforeApply) {
  std::uint32_t count = 0;
  bodies_.script = [&](Ui&, DialogBodyIo& io) {
    count = io.effect_count;
    io.changed = true;
    io.choice = 1;
  };
  LayerEffectsEditor editor;
  editor.values.layer_id = 12;
  editor.list_lengths = {1, 0, 2, 0, 0, 0, 1};
  editor.second_optional = true;
  d_.layer_effects_editor = editor;
  drive_->step();
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(take_codes(), (std::vector<std::uint16_t>{kCodePreviewLayerEffects, kCodeApplyLayerEffects}));
  EXPECT_FALSE(d_.layer_effects_editor);
  EXPECT_FALSE(shell_.layer_effects_editor_open);
}

TEST_F(ModalHostTest, PenHintGoesBeforeAboutWhichGoesBeforeUpdates) {
  shell_.show_pen_input_notice = true;
  d_.about_open = true;
  d_.updates_open = true;
  d_.recovery_prompt = std::vector<commands::RecoveryOfferEntry>{{"/c/tab0-1-a-0.kelvarin", std::nullopt}};
  settle();
  EXPECT_TRUE(drawn(HostedDialog::pen_input_hint));
  EXPECT_FALSE(drawn(HostedDialog::about));
  EXPECT_FALSE(drawn(HostedDialog::recovery));
  ASSERT_TRUE(click_button("Close"));  // the pen hint's; About shows in the same pass
  EXPECT_TRUE(drawn(HostedDialog::about));
  EXPECT_FALSE(drawn(HostedDialog::updates));
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodePenHintSeen});
}

TEST_F(ModalHostTest, RecoveryOfferListsItsBackupsAndClosesOnlyThroughItsButtons) {
  using Entry = commands::RecoveryOfferEntry;
  const auto label = [&](std::string_view text) { return drive_->log().find_by_label("label", text) != nullptr; };
  const std::vector<Entry> one = {{"/c/autosave/tab0-1-a-0.kelvarin", std::filesystem::path("/art/cat.tamsel")}};
  d_.recovery_prompt = one;
  settle();
  EXPECT_TRUE(label("Recover unsaved work?"));
  EXPECT_TRUE(label("Tamsel didn't close cleanly last time, but an automatic backup of your work was saved."));
  EXPECT_TRUE(label("cat.tamsel"));
  EXPECT_TRUE(label("/art/cat.tamsel"));
  EXPECT_TRUE(label("Choose Restore or Discard to continue."));
  EXPECT_TRUE(button("Discard Backup"));
  EXPECT_FALSE(button("Cancel"));
  // Neither Escape nor a click on the backdrop gives the backups up.
  drive_->press_key(Key::escape);
  click_outside();
  EXPECT_TRUE(d_.recovery_prompt);
  EXPECT_TRUE(commands_.empty());
  ASSERT_TRUE(click_button("Restore"));
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], (AppCommand{kCodeRestoreRecoveredWork, one}));
  EXPECT_FALSE(d_.recovery_prompt);
  commands_.clear();

  const std::vector<Entry> three = {
      {"/c/autosave/tab0-1-a-0.kelvarin", std::nullopt},
      {"/c/autosave/book-1-a-0.tamselbook", std::filesystem::path("/comics/Moon.tamselbook")},
      {"/c/autosave/book-2-b-0.tamselbook", std::nullopt}};
  d_.recovery_prompt = three;
  settle();
  EXPECT_TRUE(label("Tamsel didn't close cleanly last time, but automatic backups of your 3 open projects were saved."));
  EXPECT_TRUE(label("An unsaved document"));
  EXPECT_TRUE(label("Book: Moon.tamselbook"));
  EXPECT_TRUE(label("/comics/Moon.tamselbook"));
  EXPECT_TRUE(label("An unsaved Book"));
  EXPECT_FALSE(button("Restore"));
  EXPECT_TRUE(button("Restore All"));
  ASSERT_TRUE(click_button("Discard Backups"));
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodeDiscardRecoveredWork});
  EXPECT_FALSE(d_.recovery_prompt);

  d_.recovery_prompt = std::vector<Entry>{};  // nothing to offer: dropped unseen
  drive_->step();
  EXPECT_FALSE(d_.recovery_prompt);
  EXPECT_FALSE(drawn(HostedDialog::recovery));
}

TEST_F(ModalHostTest, WorkspaceNamesAreTrimmedAndABlankOneIsNotQueued) {
  bodies_.script = [&](Ui&, DialogBodyIo& io) { io.confirmed = true; };
  d_.workspace_name_dialog = WorkspaceNameDialog{"   ", std::nullopt, {}};
  drive_->step();
  EXPECT_TRUE(commands_.empty());
  EXPECT_TRUE(d_.workspace_name_dialog);

  d_.workspace_name_dialog = WorkspaceNameDialog{"  Inking\t", std::string("Old"), {}};
  drive_->step();
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], (AppCommand{kCodeRenameWorkspace, commands::NameChange{"Inking", "Old"}}));
  EXPECT_FALSE(d_.workspace_name_dialog);
}

TEST_F(ModalHostTest, SaveBookAsTakesTheWaitingActionOrGivesItUp) {
  std::uint8_t choice = 1;
  bodies_.script = [&](Ui&, DialogBodyIo& io) {
    io.choice = choice;
    io.close = choice == 2;
  };
  const commands::PendingBookAction quit{3, {}, 0};
  d_.save_book_as_dialog = SaveBookAsDialog{true, " Comic ", quit, {}};
  drive_->step();
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], (AppCommand{kCodeSaveBookAsThenGoOn, commands::SaveBookAsChoice{1, "Comic", quit}}));
  commands_.clear();
  choice = 2;
  d_.save_book_as_dialog = SaveBookAsDialog{true, "Comic", quit, {}};
  drive_->step();
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodeGiveUpBookAction});
  EXPECT_FALSE(d_.save_book_as_dialog);
}

TEST_F(ModalHostTest, ExportPromptsBlockTheWindowAndAnswerThroughTheirButtons) {
  d_.replace_prompt = ReplacePrompt{"/exports/frame_\xff.png", 0, 0};
  d_.export_fidelity_prompt = ExportFidelityPrompt{4, {"Layer effects: flattened into pixels."}};
  settle();
  const WidgetRecord* replace = drive_->find(hosted_dialog_id(HostedDialog::replace_prompt));
  const WidgetRecord* fidelity = drive_->find(hosted_dialog_id(HostedDialog::export_fidelity_prompt));
  ASSERT_TRUE(replace && fidelity);
  EXPECT_EQ(replace->label, "Replace file?");
  EXPECT_EQ(fidelity->label, "Export as PSD with changes?");
  EXPECT_LT(replace - drive_->log().records().data(), fidelity - drive_->log().records().data());
  EXPECT_TRUE(drive_->log().find_by_label("label", "frame_\xef\xbf\xbd.png already exists in this folder."));
  click_under();
  click_outside();
  EXPECT_EQ(under_clicks_, 0);
  EXPECT_TRUE(commands_.empty());
  // The export-changes prompt lies over the Replace prompt.
  ASSERT_TRUE(click_button("Continue"));
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodeContinueExport});
  d_.export_fidelity_prompt.reset();
  settle();
  ASSERT_TRUE(click_button("Replace"));
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodeReplaceExisting});

  d_.replace_prompt = ReplacePrompt{"/", 1, 1};
  settle();
  EXPECT_EQ(drive_->find(hosted_dialog_id(HostedDialog::replace_prompt))->label, "Replace PNG sequence?");
  EXPECT_TRUE(drive_->log().find_by_label("label", "1 numbered PNG file in this sequence already exist."));
  EXPECT_TRUE(drive_->log().find_by_label("label", "First existing file: /"));
  ASSERT_TRUE(click_button("Cancel"));
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodeKeepExisting});
}

TEST_F(ModalHostTest, PendingLinkIsHandedOnOnceAndOnlyWhenItIsHttps) {
  d_.pending_link = "https://example.org/manual";
  drive_->steps(2);
  EXPECT_EQ(links_, std::vector<std::string>{"https://example.org/manual"});
  EXPECT_FALSE(d_.pending_link);
  for (const char* link : {"file:///etc/passwd", "https://a b", "--help"}) {
    d_.pending_link = link;
    drive_->step();
    EXPECT_FALSE(d_.pending_link);
  }
  EXPECT_EQ(links_.size(), 1u);
}

TEST_F(ModalHostTest, ToolWindowsCloseAndCancelByTheirRules) {
  bool done = false;
  bodies_.script = [&](Ui& ui, DialogBodyIo& io) {
    ui.label("Tool body");
    io.done = done;
  };
  d_.vectorize_dialog = OpenDialog{};
  d_.proof_setup_dialog = ProofSetupDialog{std::string("/p.icc"), 1, 2};
  // Under a modal dialog, Escape is the dialog's.
  d_.rename_channel_dialog = RenameChannelDialog{"Alpha 1"};
  settle();
  drive_->press_key(Key::escape);
  EXPECT_FALSE(d_.rename_channel_dialog);
  EXPECT_TRUE(d_.vectorize_dialog);
  EXPECT_TRUE(commands_.empty());
  drive_->press_key(Key::escape);  // Vectorize Layer comes first in the order and takes it
  EXPECT_FALSE(d_.vectorize_dialog);
  EXPECT_TRUE(d_.proof_setup_dialog);
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodeCancelVectorize});
  values_.proof_escape_suppressed = true;
  drive_->press_key(Key::escape);
  EXPECT_TRUE(d_.proof_setup_dialog);
  values_.proof_escape_suppressed = false;
  drive_->press_key(Key::escape);
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0], (AppCommand{kCodeCloseProofSetup, commands::ProofSetupValues{"/p.icc", 1, 2}}));
  commands_.clear();
  // Finished by its own buttons: closed without a command.
  done = true;
  d_.vectorize_dialog = OpenDialog{};
  drive_->step();
  EXPECT_FALSE(d_.vectorize_dialog);
  EXPECT_TRUE(commands_.empty());
}

TEST_F(ModalHostTest, PressureCalibrationCatchesThePointerAndEndsAsCancel) {
  bodies_.script = [](Ui& ui, DialogBodyIo&) { ui.label("Calibrate"); };
  settle();
  d_.pressure_calibration = PressureCalibration{};
  settle();
  click_under();
  EXPECT_EQ(under_clicks_, 0);
  EXPECT_TRUE(held_);
  EXPECT_TRUE(commands_.empty());
  values_.calibration_ended = true;
  drive_->step();
  EXPECT_EQ(take_codes(), std::vector<std::uint16_t>{kCodeCancelPressureCalibration});
}

TEST(ModalFrame, KeyboardShortcutsWindowWidthFollowsTheScreen) {
  for (const auto& [screen, width] : {std::pair{200.0f, 168.0f}, std::pair{1000.0f, 440.0f}}) {
    Context ctx;
    ShellState shell;
    shell.dialogs.keyboard_shortcuts_editor = OpenDialog{};
    DialogFrameValues values;
    DialogBodies bodies;
    CommandList commands;
    HeadlessDriver drive(
        ctx, [&](Context& c) { show_hosted_dialogs(c, shell, values, bodies, commands); }, {screen, 600.0f});
    drive.steps(2);
    ToolWindowSettings named;
    named.title = "Keyboard Shortcuts";
    const WidgetRecord* window = drive.find(tool_window_id(named));
    ASSERT_TRUE(window);
    EXPECT_FLOAT_EQ(window->rect.width(), width) << screen;
  }
}

TEST(ModalFrame, DialogMinimumWidth) {
  EXPECT_EQ(dialog_min_width(320.0f, 1000.0f), 320.0f);
  EXPECT_EQ(dialog_min_width(320.0f, 200.0f), 168.0f);
  EXPECT_EQ(dialog_min_width(320.0f, 20.0f), 0.0f);
  EXPECT_EQ(dialog_min_width(320.0f, std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

}  // namespace
}  // namespace tamsel::ui::shell
