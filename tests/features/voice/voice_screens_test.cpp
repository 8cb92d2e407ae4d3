/*
 * Exercises voice messages through the widgets: mouse and key events go to the composer of a chat
 * screen in a shown window, and the results are read from the composer, the thread, the recording
 * files and the note shown to the user. The base fixture builds that window on the container of
 * VoiceFixture. One derived fixture records real sound and is skipped without a sound server,
 * while the other overrides the recorder with one that has no input. The painting test at the end
 * needs neither window nor container: it draws waveforms into an image and reads the pixels back.
 */
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_composer.h"
#include "core/widgets/tl_composer_trailing_button.h"
#include "features/conversation/presentation/chat_composer_view.h"
#include "features/conversation/presentation/chat_screen.h"
#include "features/conversation/presentation/message_thread_view.h"
#include "features/voice/application/voice_playback.h"
#include "features/voice/data/record_voice_recorder.h"
#include "features/voice/presentation/voice_message_body.h"
#include "features/voice/voice_fixture.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>

namespace talvio::voicetest {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// The chat screen of the signed-in container, in a window with a note area.
class VoiceScreenFixture : public VoiceFixture {
 protected:
  void SetUp() override {
    VoiceFixture::SetUp();
    // A skip inside the base setup only returns from that function, so it has to be asked for here
    // before the container is used.
    if (IsSkipped()) return;
    ensureUiKit();
    window_ = std::make_unique<QWidget>();
    window_->resize(600, 900);
    notes_ = new SnackBarMessenger(window_.get());
    screen_ = new ChatScreen(*container, nullptr, kVoiceChat, window_.get());
    screen_->resize(window_->size());
    window_->show();
    window_->activateWindow();
    // Without an active window QApplication::focusWidget() is null, and the keyboard checks would
    // have nothing to send keys to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  void TearDown() override {
    // The screen was given a reference to the container, so the window and its children go before
    // the base teardown.
    window_.reset();
    VoiceFixture::TearDown();
  }

  TlComposer* composer() { return screen_->composer()->composer(); }
  void clickTrailing() {
    QWidget* button = composer()->trailingButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  QString note() const {
    // An empty string means that no note is shown; tests rely on this to check that an action
    // ended without a message to the user.
    auto* current = notes_ ? notes_->current() : nullptr;
    return current ? current->notice().message : QString();
  }

  // Owns the two widgets below as their Qt parent. Their plain pointers dangle once the window is
  // reset.
  std::unique_ptr<QWidget> window_;
  SnackBarMessenger* notes_ = nullptr;
  ChatScreen* screen_ = nullptr;
};

class VoiceComposerTest : public VoiceScreenFixture {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) GTEST_SKIP() << "needs the test session's sound server";
    VoiceScreenFixture::SetUp();
  }
};

TEST_F(VoiceComposerTest, AClickRecordsTheBarSendsAndTheBubblePlaysTheOwnRecording) {
  ASSERT_TRUE(until([&] { return thread().loaded(); }));
  const int before = int(thread().messages().size());
  ASSERT_EQ(composer()->trailingMode(), TrailingMode::record);
  clickTrailing();
  ASSERT_TRUE(until([&] { return composer()->isRecording(); }));
  EXPECT_EQ(composer()->trailingMode(), TrailingMode::sendVoice);
  EXPECT_EQ(composer()->recording()->statusLabel, QStringLiteral("Recording…"));
  // The label leaves 0:00 after one second, which is also the shortest recording that gets sent. A
  // click before that would delete the recording instead.
  ASSERT_TRUE(until([&] { return composer()->recording() && composer()->recording()->elapsed != "0:00"; }));
  clickTrailing();
  ASSERT_TRUE(until([&] { return !composer()->isRecording(); }));
  EXPECT_EQ(composer()->trailingMode(), TrailingMode::record);
  ASSERT_TRUE(until([&] { return int(thread().messages().size()) == before + 1; }));
  const Message sent = thread().messages().front();
  ASSERT_TRUE(sent.content.as<VoiceContent>());

  // The row is built again as the message goes out: only the shown button counts.
  const QString playKey = QStringLiteral("voice.play.") + sent.clientId;
  // Several buttons can carry the same name while the row is replaced, and none may be visible for
  // a moment. Callers therefore ask again each time and wait for a non-null result instead of
  // keeping a pointer.
  const auto shownPlay = [&]() -> VoicePlayButton* {
    for (auto* button : window_->findChildren<VoicePlayButton*>(playKey)) {
      if (button->isVisibleTo(window_.get())) return button;
    }
    return nullptr;
  };
  ASSERT_TRUE(until([&] {
    const QList<Message> messages = thread().messages();
    const bool out = std::any_of(messages.begin(), messages.end(), [&](const Message& m) {
      // Matched by clientId, which stays the same while the message goes from pending to sent.
      return m.clientId == sent.clientId && m.status == MessageStatus::sent;
    });
    return out && shownPlay();
  }));
  auto* waveform = window_->findChild<VoiceWaveform*>(QStringLiteral("voice.waveform.") + sent.clientId);
  ASSERT_TRUE(waveform);
  // Recordings this short get the smallest number of bars, 15.
  EXPECT_EQ(waveform->look().barCount, 15);
  EXPECT_EQ(shownPlay()->accessibleLabel(), QStringLiteral("Play voice message"));
  // A short recording may play to its end between two looks on a busy machine:
  // what the button said while it played is kept.
  std::optional<QString> labelWhilePlaying;
  ProviderSubscription playing = container->listen(voicePlaybackProvider, [&](const VoicePlaybackState& state) {
    if (state.playing && state.isCurrent(sent) && !labelWhilePlaying) {
      // The button may learn of the new state only after this callback, so its label is read on
      // the next turn of the event loop. With the window as context, the call is dropped if the
      // window is gone by then.
      QTimer::singleShot(0, window_.get(), [&] {
        // More than one such call can be queued before the first runs, so the label is tested
        // again and the first one read is kept.
        if (VoicePlayButton* button = shownPlay(); button && !labelWhilePlaying) {
          labelWhilePlaying = button->accessibleLabel();
        }
      });
    }
  });
  VoicePlayButton* play = shownPlay();
  QTest::mouseClick(play, Qt::LeftButton, {}, play->rect().center());
  ASSERT_TRUE(until([&] { return labelWhilePlaying.has_value(); }));
  EXPECT_EQ(*labelWhilePlaying, QStringLiteral("Pause voice message"));
  // It plays to its end and the button returns to play.
  ASSERT_TRUE(until([&] { return !container->read(voicePlaybackProvider).messageId; }));
  EXPECT_TRUE(until([&] { return shownPlay() && !shownPlay()->playing(); }));
  EXPECT_TRUE(note().isEmpty()) << note().toStdString();
}

TEST_F(VoiceComposerTest, EscapeDiscardsAndAHoldDraggedTowardTheStartDiscardsOnRelease) {
  clickTrailing();
  ASSERT_TRUE(until([&] { return composer()->isRecording(); }));
  // The recording's keys act where the composer put the focus, before the screen's Escape.
  QWidget* focused = QApplication::focusWidget();
  ASSERT_EQ(focused, screen_->composer());
  QTest::keyClick(focused, Qt::Key_Escape);
  ASSERT_TRUE(until([&] { return !composer()->isRecording(); }));
  EXPECT_TRUE(recordingsIn(temp).isEmpty());

  QWidget* button = composer()->trailingButton();
  const QPoint centre = button->rect().center();
  // Pressing without releasing starts the recording already; the release then decides between
  // sending and discarding.
  QTest::mousePress(button, Qt::LeftButton, {}, centre);
  ASSERT_TRUE(until([&] { return composer()->isRecording(); }));
  // 130 px to the left of the button's centre lies toward the start edge in a left-to-right
  // layout, far enough to count as over the discard area.
  QTest::mouseMove(button, centre - QPoint(130, 0));
  // The drag has to be registered before the release, which acts on the state it finds.
  ASSERT_TRUE(until([&] { return composer()->recording() && composer()->recording()->overDiscard; }));
  QTest::mouseRelease(button, Qt::LeftButton, {}, centre - QPoint(130, 0));
  ASSERT_TRUE(until([&] { return !composer()->isRecording(); }));
  EXPECT_TRUE(recordingsIn(temp).isEmpty());
  // Discarding is the user's own choice, so neither way of doing it may bring up a note.
  EXPECT_TRUE(note().isEmpty()) << note().toStdString();
}

// No audio input at all on this machine.
class NoInputComposerTest : public VoiceScreenFixture {
 protected:
  std::vector<Override> extraOverrides() override {
    return {voiceRecorderProvider.overrideWithValue(
        std::shared_ptr<VoiceRecorder>(std::make_shared<RecordVoiceRecorder>([] {
          // Each call makes its own recorder, already without input. The test looks only at the
          // screen, so it needs no handle on the recorder.
          auto recorder = std::make_unique<ScriptedPlatformRecorder>();
          recorder->input = false;
          return std::unique_ptr<voicecapture::Recorder>(std::move(recorder));
        })))};
  }
};

TEST_F(NoInputComposerTest, TheRecordButtonSaysTheMicrophoneCannotBeUsed) {
  clickTrailing();
  // The start is answered asynchronously, so the note is waited for before the composer is
  // checked.
  ASSERT_TRUE(until([&] { return !note().isEmpty(); }));
  EXPECT_EQ(note(), QStringLiteral(
                        "The microphone could not be used. Check that it is connected and not in use by another app."));
  EXPECT_FALSE(composer()->isRecording());
  EXPECT_TRUE(recordingsIn(temp).isEmpty());
}

// The colour of each bar's middle, left to right.
QList<QColor> barColours(const WaveformLook& look, int width) {
  QImage image(width, 28, QImage::Format_ARGB32);
  // A new QImage has undefined contents; clearing it gives unpainted pixels an alpha of 0.
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter painter(&image);
    paintWaveform(painter, QRectF(0, 0, width, 28), look);
  }
  QList<QColor> colours;
  // Bars repeat every 6 px, and x = 1 is the middle of the first. A width of 57 gives x = 1, 7, up
  // to 55, which is ten samples, taken at half the 28 px height.
  for (int x = 1; x < width; x += 6) colours.append(image.pixelColor(x, 14));
  return colours;
}

TEST(VoiceWaveformPainting, PlayedBarsGrowFromTheStartEdgeInEitherDirection) {
  WaveformLook look;
  look.levels = QList<double>(10, 0.5);
  look.barCount = 10;
  // Half of ten bars is five, so bars 0 to 4 are played from left to right, and bars 5 to 9 when
  // the direction is reversed.
  look.progress = 0.5;
  look.played = Qt::red;
  look.rest = Qt::blue;
  const QList<QColor> ltr = barColours(look, 57);
  ASSERT_EQ(ltr.size(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ltr[i], i < 5 ? QColor(Qt::red) : QColor(Qt::blue)) << i;
  look.rightToLeft = true;
  const QList<QColor> rtl = barColours(look, 57);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rtl[i], i >= 5 ? QColor(Qt::red) : QColor(Qt::blue)) << i;
  // An empty waveform draws equal bars 10 px high.
  look.levels = {};
  look.rightToLeft = false;
  QImage image(57, 28, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    paintWaveform(painter, QRectF(0, 0, 57, 28), look);
  }
  int painted = 0;
  // Counts the rows painted in the middle column of the first bar. The threshold leaves out edge
  // pixels that smoothing covers only faintly.
  for (int y = 0; y < 28; ++y) painted += image.pixelColor(1, y).alpha() > 128 ? 1 : 0;
  EXPECT_EQ(painted, 10);
  // Looks differ by value, and a NaN level never equals itself.
  WaveformLook other = look;
  EXPECT_EQ(other, look);
  other.levels = {std::numeric_limits<double>::quiet_NaN()};
  WaveformLook same = other;
  // A fresh list is needed: copied QLists share their storage, and Qt takes lists on the same
  // storage as equal without comparing their elements.
  same.levels = {std::numeric_limits<double>::quiet_NaN()};
  EXPECT_FALSE(other == same);
}

}  // namespace
}  // namespace talvio::voicetest
