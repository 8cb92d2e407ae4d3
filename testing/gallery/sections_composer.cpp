// The message composer in its modes and the context menu card.
#include "gallery.h"

#include "core/domain/text_length_limit_formatter.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_composer.h"
#include "core/widgets/tl_composer_banner.h"
#include "core/widgets/tl_menu_card.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace talvio::gallery {

namespace {

constexpr int composerWidth = 420;

// A composer of its own document, fixed to the cell's width.
TlComposer* composer(const QString& text = {}) {
  // The box is the parent of both the document and the composer, so one deletion frees all three.
  // Callers get just the composer, and cell() finds the box again through parentWidget().
  auto* box = new QWidget;
  auto* document = new QTextDocument(box);
  document->setPlainText(text);
  auto* c = new TlComposer(document, box);
  c->setSendOnEnter(true);
  c->setFooterHint(QStringLiteral("Enter to send · Shift + Enter for a new line"));
  c->setInputFormatters({std::make_shared<TextLengthLimitFormatter>(4096)});
  c->setOnStickers([] {});
  c->setOnAttach([](QRect) {});
  c->setHold(TlComposerHold{});
  // Blank text, including whitespace alone, leaves the send handler unset, which gives the record
  // example; "Sure" gets an empty handler so that sending counts as available.
  if (!text.trimmed().isEmpty()) c->setOnSend([] {});
  return c;
}

// The composer in a cell of fixed width; the cell owns the document.
QWidget* cell(TlComposer* c) {
  // Configure the composer completely before this call, because its height is measured once and
  // then frozen. Call it once per composer, since a widget accepts just one layout.
  QWidget* box = c->parentWidget();
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(c);
  // Laid out at the cell's width first: the field's height follows how its text wraps.
  box->setFixedWidth(composerWidth);
  // The first pass gives the field its width, and any height change it then asks for arrives as a
  // posted LayoutRequest. Sending those events here, without waiting for the event loop, lets the
  // second pass settle on the new height. The 400 is a provisional height that the fixed height
  // below replaces.
  for (int pass = 0; pass < 2; ++pass) {
    box->resize(composerWidth, 400);
    layout->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
  box->setFixedHeight(c->hasHeightForWidth() ? c->heightForWidth(composerWidth) : c->sizeHint().height());
  return box;
}

TlComposerRecording recording(bool overDiscard) {
  return {QStringLiteral("0:42"),
          QStringLiteral("Recording…"),
          QStringLiteral("Discard recording"),
          QStringLiteral("Send voice message"),
          [] {},
          [] {},
          overDiscard};
}

QWidget* buildComposer() {
  auto* sheet = new Sheet(QStringLiteral("Message composer"));
  auto* focused = composer(QStringLiteral("See you at noon"));
  // Qt gives keyboard focus to one widget at a time, so the ring is switched on directly; this
  // lets several cells look focused together.
  focused->fieldRing()->setFocused(true);
  sheet->addRow(QStringLiteral("writing"), {{QStringLiteral("empty (record)"), cell(composer())},
                                            {QStringLiteral("text, focused (send)"), cell(focused)}});

  auto* reply = composer(QStringLiteral("Sure"));
  reply->setBanner(new TlComposerBanner(
      QStringLiteral("arrow-back-up"), QStringLiteral("Reply to Ana Kask"),
      QStringLiteral("Shall we meet at the station tomorrow morning?"), QStringLiteral("Cancel reply"), [] {},
      QStringLiteral("chat.composer.cancelReply")));
  auto* editing = composer(QStringLiteral("Fixed the typo"));
  editing->setSendLabel(QStringLiteral("Save changes"));
  editing->setOnStickers(nullptr);
  editing->setOnAttach(nullptr);
  editing->setHold(std::nullopt);
  editing->setBanner(new TlComposerBanner(
      QStringLiteral("pencil"), QStringLiteral("Edit message"), QStringLiteral("Fixed the tpyo"),
      QStringLiteral("Cancel editing"), [] {}, QStringLiteral("chat.composer.cancelEdit")));
  sheet->addRow(QStringLiteral("banners"),
                {{QStringLiteral("reply"), cell(reply)}, {QStringLiteral("edit"), cell(editing)}});

  auto* notice = composer();
  notice->setNotice(QStringLiteral("You can no longer send messages in this group."));
  // The counter text and limit flag are set by hand, as this short text is nowhere near 4096
  // characters. Clearing the handler undoes what composer() installed for non-blank text.
  auto* limit = composer(QStringLiteral("A very long message"));
  limit->setCounter(QStringLiteral("Limit of 4,096 characters reached"));
  limit->setCounterAtLimit(true);
  limit->setOnSend(nullptr);
  limit->setHold(std::nullopt);
  auto* near = composer(QStringLiteral("An almost full message"));
  near->setCounter(QStringLiteral("12 characters left"));
  sheet->addRow(QStringLiteral("notes"), {{QStringLiteral("notice"), cell(notice)},
                                          {QStringLiteral("counter"), cell(near)},
                                          {QStringLiteral("at the limit, disabled send"), cell(limit)}});

  auto* recordingNow = composer();
  recordingNow->setRecording(recording(false));
  auto* discarding = composer();
  discarding->setRecording(recording(true));
  sheet->addRow(QStringLiteral("recording"), {{QStringLiteral("recording"), cell(recordingNow)},
                                              {QStringLiteral("over discard"), cell(discarding)}});
  return sheet;
}

// A menu card with its shadow around it.
class ShadowedCard final : public QWidget {
 public:
  // Reparenting makes Qt delete the card with this widget. The offsets leave 24 pixels on the left
  // and right, 16 above and 40 below: a 232 by 160 card gives a 280 by 216 widget.
  explicit ShadowedCard(TlMenuCard* card) : card_(card) {
    card->setParent(this);
    card->move(24, 16);
    card->resize(card->sizeHint());
    setFixedSize(card->width() + 48, card->height() + 56);
  }

 protected:
  // A child widget cannot paint outside its own rectangle, so the parent draws the shadow, before
  // Qt paints the card on top. The card's geometry is already in this widget's coordinates.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TlMenuCard::paintShadow(painter, QRectF(card_->geometry()), this);
  }

 private:
  TlMenuCard* card_;
};

std::vector<TlMenuItem> menuItems() {
  return {{1, QStringLiteral("arrow-back-up"), QStringLiteral("Reply"), std::nullopt},
          {2, QStringLiteral("copy"), QStringLiteral("Copy text"), std::nullopt},
          {3, QStringLiteral("pencil"), QStringLiteral("Edit"), std::nullopt},
          {4, QStringLiteral("trash"), QStringLiteral("Delete"), std::nullopt, true}};
}

QWidget* buildMenu() {
  auto* sheet = new Sheet(QStringLiteral("Context menu"));
  auto* hovered = new TlMenuCard(
      menuItems(), [](const QVariant&) {}, 232, true);
  // Row indexes start at zero while the item ids start at one; the focused example needs index 2,
  // so menuItems() must keep at least three entries.
  hover(hovered->rows()[1]);
  auto* focused = new TlMenuCard(
      menuItems(), [](const QVariant&) {}, 232, true);
  focused->rows()[2]->focusRing()->setFocused(true);
  auto* single = new TlMenuCard(
      {{1, QStringLiteral("copy"), QStringLiteral("Copy link"), std::nullopt}}, [](const QVariant&) {}, 232, false);
  sheet->addRow(QStringLiteral("cards"),
                {{QStringLiteral("rest"), new ShadowedCard(new TlMenuCard(
                                              menuItems(), [](const QVariant&) {}, 232, true))},
                 {QStringLiteral("hovered row"), new ShadowedCard(hovered)},
                 {QStringLiteral("focused row"), new ShadowedCard(focused)},
                 {QStringLiteral("one row, no border"), new ShadowedCard(single)}});
  return sheet;
}

// Initialising this constant is what registers the sections. The && stops at the first false, so a
// failed composer registration would leave the menu unregistered.
const bool registered = addSection({QStringLiteral("composer"), &buildComposer}) &&
                        addSection({QStringLiteral("context_menu"), &buildMenu});

}  // namespace

}  // namespace talvio::gallery
