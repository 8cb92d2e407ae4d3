/*
 * Shows the report form of one message and redraws it whenever the form state, the sender's
 * profile, the blocking state or the own user id changes. Each listener stores its value in a
 * member and calls render(), which rebuilds the parts above and below the details field but keeps
 * the field itself. Taps and typing go the other way, through form() into the shared state, and
 * come back by the first listener. The form does not send: its owner calls send() on form() and
 * follows changed().
 */
#include "features/reports/presentation/report_message_form.h"

#include "core/domain/message_text.h"
#include "core/theme/talvio_typography.h"
#include "core/utils/clock.h"
#include "core/utils/date_labels.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_banner.h"
#include "core/widgets/tl_check_mark.h"
#include "core/widgets/tl_list_section.h"
#include "core/widgets/tl_marks.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/people/application/current_user_provider.h"
#include "features/people/application/person_profile_providers.h"
#include "features/people/presentation/people_surface.h"
#include "features/reports/presentation/report_closed.h"
#include "l10n/app_localizations.h"
#include "shared/l10n/message_labels.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Applied to the text as typed, so leading and trailing spaces count here, while
// reportDetailsToSend() trims before it measures.
constexpr int maxDetails = 1000;

QString reasonLabel(ReportReason reason, const AppLocalizations& texts) {
  switch (reason) {
    case ReportReason::spam:
      return texts.reportReasonSpam();
    case ReportReason::harassment:
      return texts.reportReasonHarassment();
    case ReportReason::inappropriate:
      return texts.reportReasonInappropriate();
    case ReportReason::other:
      break;
  }
  return texts.reportReasonOther();
}

// The object name of a reason's row; unlike the label it does not depend on the language.
QString reasonKey(ReportReason reason) {
  switch (reason) {
    case ReportReason::spam:
      return QStringLiteral("report.reason.spam");
    case ReportReason::harassment:
      return QStringLiteral("report.reason.harassment");
    case ReportReason::inappropriate:
      return QStringLiteral("report.reason.inappropriate");
    case ReportReason::other:
      break;
  }
  return QStringLiteral("report.reason.other");
}

}  // namespace

// Builds the details field before the first listener is added, because render() uses both details_
// and detailsBox_.
ReportMessageForm::ReportMessageForm(ProviderContainer& container, Message message, bool inDialog, QWidget* parent)
    : QWidget(parent), container_(container), message_(std::move(message)), inDialog_(inDialog) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 16, 16, 16);
  column_->setSpacing(16);

  // The details field lives as long as the form: typing is never lost to a rebuild.
  detailsBox_ = new QWidget(this);
  detailsBox_->setObjectName(QStringLiteral("report.details"));
  auto* detailsColumn = new QVBoxLayout(detailsBox_);
  detailsColumn->setContentsMargins(0, 0, 0, 0);
  detailsColumn->setSpacing(6);
  detailsColumn->addWidget(new TlText(texts.reportDetailsLabel(), TalvioTypography::small(), ColorRole::ink));
  details_ = new QPlainTextEdit(detailsBox_);
  details_->setPlaceholderText(texts.reportDetailsHint());
  // Room for three lines plus 16 pixels: a line spacing of 18 gives a height of 70.
  details_->setFixedHeight(details_->fontMetrics().lineSpacing() * 3 + 16);
  // Tab moves on to the next control instead of typing a tab character.
  details_->setTabChangesFocus(true);
  detailsColumn->addWidget(details_);
  connect(details_, &QPlainTextEdit::textChanged, this, [this] {
    QString text = details_->toPlainText();
    if (messageTextLength(text) > maxDetails) {
      text = truncateToTextLength(text, maxDetails);
      // setPlainText() would fire textChanged again and run this handler inside itself. It also
      // puts the cursor at the start, so the cursor is moved back to the end.
      const QSignalBlocker quiet(details_);
      details_->setPlainText(text);
      details_->moveCursor(QTextCursor::End);
    }
    form()->setDetails(text);
  });

  const ReportFormKey formKey = key();
  // This subscription also keeps the form state alive: the provider disposes itself when unused,
  // and form() only reads it.
  lifetime_ += container_.listen(
      reportFormProvider(formKey),
      [this](const ReportFormState& state) {
        state_ = state;
        render();
      },
      true);
  // The state may already hold details when another form for the same message is open. They are
  // put into the field with signals off, so that filling it does not count as typing.
  if (state_.details != details_->toPlainText()) {
    const QSignalBlocker quiet(details_);
    details_->setPlainText(state_.details);
  }
  // While the profile loads or after it fails, sender_ keeps its last value, at first none, and
  // senderName() falls back to an empty name. The empty error handler lets the form go on without
  // a profile.
  lifetime_ += container_.listen(
      personProfileProvider(message_.senderId),
      [this](const AsyncValue<Result<Person>>& person) {
        const Result<Person>* result = person.valueOrNull();
        if (result && result->ok()) sender_ = result->ok()->value;
        render();
      },
      true, [](std::exception_ptr) {});
  lifetime_ += container_.listen(
      shownBlockedProvider(message_.senderId),
      [this](bool blocked) {
        senderBlocked_ = blocked;
        render();
      },
      true);
  lifetime_ += container_.listen(
      blockingOfferedProvider,
      [this](bool offered) {
        blockingOffered_ = offered;
        render();
      },
      true);
  lifetime_ += container_.listen(
      currentUserIdProvider,
      [this](const AsyncValue<std::optional<QString>>& me) {
        if (me.hasValue()) myId_ = me.value();
        render();
      },
      true);
  render();
}

// A message without a server id gets an empty second part. The repository answers that with not
// found before any request, so such a send ends as gone.
ReportFormKey ReportMessageForm::key() const { return {message_.chatId, message_.id.value_or(QString())}; }

std::shared_ptr<ReportForm> ReportMessageForm::form() const {
  return container_.read(reportFormProvider(key()).notifier());
}

QString ReportMessageForm::senderName() const {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  // A deleted account gets a fixed text, even if the profile still carries a name.
  if (sender_ && sender_->accountStatus == AccountStatus::deleted) return texts.reportDeletedAccount();
  return displayPersonName(sender_ ? sender_->name : QString(), texts);
}

// Blocking must be on offer, and the sender must be neither the user nor a deleted account. Until
// the profile or the own id has loaded, the check that needs it is passed over, so the row can
// disappear again later.
bool ReportMessageForm::alsoBlockOffered() const {
  if (!blockingOffered_) return false;
  if (myId_ && *myId_ == message_.senderId) return false;
  if (sender_ && sender_->accountStatus == AccountStatus::deleted) return false;
  // A choice already made keeps the row even when the sender is now blocked. Otherwise it would
  // vanish as soon as the block that goes with this report takes effect.
  if (state_.alsoBlock) return true;
  return !senderBlocked_;
}

// Safe to call at any moment after the details field exists: it reads only members and replaces
// what the last call built.
void ReportMessageForm::render() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  // A tap on a row can lead back here through the form state, so the old widgets are deleted
  // later, not while one of them is still handling the tap. Hiding them at once keeps them from
  // showing beside the new ones.
  for (QPointer<QWidget>* part : {&top_, &bottom_}) {
    if (*part) {
      column_->removeWidget(*part);
      (*part)->hide();
      (*part)->deleteLater();
    }
  }
  const QString name = senderName();
  const bool sending = state_.sending;

  auto* top = new QWidget(this);
  auto* topColumn = new QVBoxLayout(top);
  topColumn->setContentsMargins(0, 0, 0, 0);
  topColumn->setSpacing(16);
  if (state_.failure) {
    auto* banner =
        new TlBanner(TlBannerTone::danger, reportFailureText(*state_.failure, texts), std::nullopt, {}, false, top);
    banner->setObjectName(QStringLiteral("report.error"));
    topColumn->addWidget(banner);
  }
  auto* quote = new PeopleSurface(ColorRole::surfaceSunken, PeopleSurface::Rule::none, 10, top);
  quote->setObjectName(QStringLiteral("report.quote"));
  auto* quoteRow = new QHBoxLayout(quote);
  quoteRow->setContentsMargins(0, 0, 12, 0);
  quoteRow->setSpacing(12);
  auto* stripe = new PeopleSurface(ColorRole::brand600, PeopleSurface::Rule::none, 0, quote);
  stripe->setFixedWidth(4);
  quoteRow->addWidget(stripe);
  quoteRow->addWidget(new TlAvatar(name, TlAvatarSize::md, false, false, quote), 0, Qt::AlignTop);
  auto* quoteTexts = new QVBoxLayout;
  quoteTexts->setContentsMargins(0, 10, 0, 10);
  quoteTexts->addWidget(new TlText(
      texts.chatListPreviewAlbumCaption(name, formatDayAndTime(message_.sentAt, texts, Clock::current().now())),
      TalvioTypography::small(), ColorRole::inkMuted, quote));
  auto* preview = new TlText(messagePreviewText(message_.content, texts), TalvioTypography::body(), ColorRole::ink,
                             quote);
  preview->setObjectName(QStringLiteral("report.quote.preview"));
  preview->setMaxLines(4);
  quoteTexts->addWidget(preview);
  quoteRow->addLayout(quoteTexts, 1);
  topColumn->addWidget(quote);

  std::vector<QWidget*> reasons;
  for (ReportReason reason : allReportReasons()) {
    auto* row = new TlTapTarget;
    row->setObjectName(reasonKey(reason));
    row->setMinimumHeight(inDialog_ ? 44 : 52);
    row->setAccessibleName(reasonLabel(reason, texts));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 16, 0);
    line->addWidget(new TlText(reasonLabel(reason, texts), TalvioTypography::body(),
                               sending ? ColorRole::inkMuted : ColorRole::ink, row),
                    1);
    line->addWidget(new TlRadioMark(state_.reason == reason, row));
    // During a send the rows are greyed and take no tap, matching choose(), which would ignore it.
    if (!sending) {
      row->setOnTap([this, reason] { form()->choose(reason); });
    }
    reasons.push_back(row);
  }
  topColumn->addWidget(new TlListSection(std::move(reasons), texts.reportReasonsTitle(), top));
  // Index 0 puts the new part above the details field, which has stayed in the layout since the
  // first call.
  column_->insertWidget(0, top);
  top_ = top;

  // True only on the first call. Taking the field out and adding it again would disturb the focus
  // and cursor while the user types.
  if (column_->indexOf(detailsBox_) < 0) column_->addWidget(detailsBox_);
  // setDetails() accepts text at any time, so this is what keeps the user from editing the details
  // while a send runs.
  details_->setReadOnly(sending);

  auto* bottom = new QWidget(this);
  auto* bottomColumn = new QVBoxLayout(bottom);
  bottomColumn->setContentsMargins(0, 0, 0, 0);
  bottomColumn->setSpacing(16);
  if (alsoBlockOffered()) {
    auto* row = new TlTapTarget(bottom);
    row->setObjectName(QStringLiteral("report.alsoBlock"));
    row->setMinimumHeight(44);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* box = new TlCheckMark(state_.alsoBlock.has_value(), !sending, row);
    box->setObjectName(QStringLiteral("report.alsoBlock.box"));
    line->addWidget(box);
    line->addWidget(new TlText(texts.reportAlsoBlock(name), TalvioTypography::body(),
                               sending ? ColorRole::inkMuted : ColorRole::ink, row),
                    1);
    if (!sending) {
      const QString senderId = message_.senderId;
      // The tap flips the value shown at this render: a ticked box clears alsoBlock, an empty one
      // sets the sender's id. Each state change renders again, so the captured value stays
      // current.
      const bool on = state_.alsoBlock.has_value();
      row->setOnTap(
          [this, senderId, on] { form()->setAlsoBlock(on ? std::nullopt : std::optional<QString>(senderId)); });
    }
    bottomColumn->addWidget(row);
  }
  if (inDialog_) {
    auto* privacy = new TlText(texts.reportPrivacyNote(name), TalvioTypography::small(), ColorRole::inkMuted, bottom);
    privacy->setObjectName(QStringLiteral("report.note"));
    bottomColumn->addWidget(privacy);
  }
  // Added at the end, which keeps the order top, details, bottom.
  column_->addWidget(bottom);
  bottom_ = bottom;
  // Comes last, so a listener finds the new widgets in place. The calls made during construction
  // reach nobody, so an owner must read the first state itself after connecting.
  Q_EMIT changed();
}

}  // namespace talvio
