#include "app/link_label.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>

#include "platform/qt/gbk_qstring.h"
#include "platform/threads.h"

namespace {

// The labels lie across the group box's caption. Each paints the window's
// background behind its text only, so the caption shows wherever a label
// covers nothing but empty space. Where the caption reaches under the text
// (a count such as "(20000/20000)" runs into the first link), the label draws
// that part of the caption again on top of itself, exactly as the group box
// draws it, and clicks there are the caption's, not the link's: every count
// reads whole, and the links keep their places and their texts.
class LinkLabel : public QLabel {
 public:
  LinkLabel(QWidget* parent, QGroupBox* under) : QLabel(parent), under_(under) {}

 protected:
  // The text sits at the right end; a few pixels more keep the caption's last
  // glyph from touching it.
  static constexpr int kGap = 3;

  void paintEvent(QPaintEvent* event) override {
    {
      QPainter painter(this);
      const QRect area = contentsRect();
      const int textWidth = fontMetrics().horizontalAdvance(property("linkCaption").toString()) + kGap;
      QRect behind = area;
      behind.setLeft(std::max(area.left(), area.right() + 1 - textWidth));
      painter.fillRect(behind, palette().brush(QPalette::Window));
    }
    QLabel::paintEvent(event);

    const QRect caption = CaptionHere();
    if (caption.isEmpty()) return;
    // The link's glyphs that the caption reaches go whole, not cut in half.
    const QString text = property("linkCaption").toString();
    const int textLeft = contentsRect().right() + 1 - fontMetrics().horizontalAdvance(text);
    int clearTo = caption.right() + 1 + kGap;
    for (qsizetype i = 0; i <= text.size(); ++i) {
      const int x = textLeft + fontMetrics().horizontalAdvance(text.left(i));
      if (x >= clearTo) {
        clearTo = x;
        break;
      }
    }
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(caption.left(), 0), QPoint(clearTo - 1, height() - 1)),
                     palette().brush(QPalette::Window));
    // The group box's own drawing of its label, in its coordinates.
    painter.translate(under_->pos() - pos());
    QStyleOptionGroupBox option = CaptionOption();
    option.subControls = QStyle::SC_GroupBoxLabel;
    under_->style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, under_);
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (OnCaption(event)) return event->ignore();
    QLabel::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (OnCaption(event)) return event->ignore();
    QLabel::mouseReleaseEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (OnCaption(event)) {
      unsetCursor();
      return event->ignore();
    }
    QLabel::mouseMoveEvent(event);
  }

 private:
  QStyleOptionGroupBox CaptionOption() const {
    QStyleOptionGroupBox option;
    option.initFrom(under_);
    option.text = under_->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = under_->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return option;
  }
  // The part of the group box's caption that this label covers, in its coordinates.
  QRect CaptionHere() const {
    if (!under_) return {};
    const QStyleOptionGroupBox option = CaptionOption();
    const QRect label = under_->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, under_);
    return label.translated(under_->pos() - pos()).intersected(rect());
  }
  bool OnCaption(const QMouseEvent* event) const { return CaptionHere().contains(event->position().toPoint()); }

  QPointer<QGroupBox> under_;
};

}  // namespace

QLabel* MakeLink(QWidget* parent, QGroupBox* under, const Text& caption, const Text& address) {
  auto* label = new LinkLabel(parent, under);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  label->setOpenExternalLinks(false);
  label->setProperty("linkAddress", FromGbk(address));
  label->setProperty("linkCaption", FromGbk(caption));
  label->setText(
      QStringLiteral("<a href=\"%1\">%2</a>").arg(FromGbk(address).toHtmlEscaped(), FromGbk(caption).toHtmlEscaped()));
  QObject::connect(label, &QLabel::linkActivated, label, [address] { OpenUrlInBrowser(address); });
  // Text at the right end, so that the caption under the label's left part shows.
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setBackgroundRole(QPalette::Window);
  label->setAutoFillBackground(false);
  return label;
}
