/*
 * Draws the program's small icons: change-mark pixmaps for grid rows, toolbar icons picked from a
 * command's caption, and the application icon. A toolbar icon comes from a chain of keyword
 * tables: the desktop icon theme first, then the Qt style's standard icons, then a coloured
 * rounded badge holding either a drawn shape or a single sign. toolbarIcon caches each result per
 * caption and size. The standard icons and the badge font come from qApp, so those steps change
 * when no application object exists yet.
 */
#include "LxQtIcons.h"
#include <QHash>

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace lxqt {

QPixmap changeMarkPixmap(int imageIndex, int size) {
    QColor fill;
    switch (imageIndex) {
    case 31:
        fill = QColor(0x2e, 0x9d, 0x3a);
        break;
    case 32:
        fill = QColor(0xe0, 0x8a, 0x00);
        break;
    case 33:
        fill = QColor(0xd3, 0x2f, 0x2f);
        break;
    default:
        return QPixmap();
    }
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Inset by half a pixel so the antialiased edge of the rounded square stays inside the pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.2, s * 0.2);
    QPen pen(Qt::white, std::max(1.5, s / 7.0), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const qreal m = s * 0.27;
    if (imageIndex == 31) { // plus
        p.drawLine(QPointF(s / 2, m), QPointF(s / 2, s - m));
        p.drawLine(QPointF(m, s / 2), QPointF(s - m, s / 2));
    } else if (imageIndex == 33) { // cross
        p.drawLine(QPointF(m, m), QPointF(s - m, s - m));
        p.drawLine(QPointF(s - m, m), QPointF(m, s - m));
    } else { // pencil: a slanted stroke with a tip
        // The pencil's body runs from the upper right towards the lower left and stops short, so
        // the filled triangle below can form its tip at that end.
        p.drawLine(QPointF(s - m, m), QPointF(m + s * 0.08, s - m - s * 0.08));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        QPainterPath tip;
        tip.moveTo(m - s * 0.04, s - m + s * 0.04);
        tip.lineTo(m + s * 0.16, s - m + s * 0.0);
        tip.lineTo(m + s * 0.0, s - m - s * 0.16);
        tip.closeSubpath();
        p.drawPath(tip);
    }
    return pixmap;
}

namespace {

// Maps a caption keyword to one of the Qt style's own pixmaps; it is used only when the caption
// carries no shape keyword.
struct StandardCommand {
    const char16_t* keyword;
    QStyle::StandardPixmap pixmap;
};

// Searched in order and the first keyword contained in the caption wins, so the order of entries
// decides captions that contain two keywords.
const StandardCommand kStandardCommands[] = {
    {u"关闭", QStyle::SP_DialogCloseButton}, {u"退出", QStyle::SP_DialogCloseButton},
    {u"保存", QStyle::SP_DialogSaveButton},  {u"刷新", QStyle::SP_BrowserReload},
    {u"删除", QStyle::SP_TrashIcon},         {u"取消", QStyle::SP_DialogCancelButton},
    {u"确定", QStyle::SP_DialogApplyButton}, {u"提交", QStyle::SP_DialogApplyButton},
    {u"打开", QStyle::SP_DialogOpenButton},  {u"上一", QStyle::SP_ArrowUp},
    {u"下一", QStyle::SP_ArrowDown},
};

// Commands drawn as a badge with a sign rather than their first character.
struct BadgeSign {
    const char16_t* keyword;
    const char16_t* sign;
};
// A caption containing this keyword gets the listed sign in its badge instead of its first
// character.
const BadgeSign kBadgeSigns[] = {{u"帮助", u"?"}};

// The desktop's icon theme names of the commands, tried before anything drawn here.
struct ThemeCommand {
    const char16_t* keyword;
    const char* themeName;
};
// Only the first matching entry is tried: if the theme has no usable icon for it, the search stops
// and falls through to the standard and badge icons rather than trying later entries.
const ThemeCommand kThemeCommands[] = {
    {u"通过", "emblem-ok"},     {u"退回", "mail-reply-sender"}, {u"撤回", "edit-undo"},
    {u"作废", "process-stop"},  {u"查询", "edit-find"},         {u"新增", "list-add"},
    {u"添加", "list-add"},      {u"修改", "document-edit"},     {u"删除", "edit-delete"},
    {u"提交", "document-send"}, {u"打印", "document-print"},    {u"导出", "document-save-as"},
    {u"保存", "document-save"}, {u"刷新", "view-refresh"},      {u"帮助", "help-browser"},
    {u"关闭", "window-close"},  {u"退出", "application-exit"},
};

// Review commands share their first character (复核通过, 复核退回): their badges carry a shape
// instead, so they differ by more than colour.
enum class Shape { None, Check, Return, Withdraw, Void };
struct ShapeCommand {
    const char16_t* keyword;
    Shape shape;
};
const ShapeCommand kShapeCommands[] = {
    {u"通过", Shape::Check}, {u"退回", Shape::Return}, {u"撤回", Shape::Withdraw}, {u"作废", Shape::Void}};

// The pen is s / 9 wide but never under 1.5 pixels, and each path is built in fractions of the
// size. In the withdraw arrow the negative sweep makes the arc run 260 degrees clockwise from 150
// degrees.
void drawShape(QPainter& p, Shape shape, qreal s) {
    QPen pen(Qt::white, std::max(1.5, s / 9.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal m = s * 0.26;
    QPainterPath path;
    switch (shape) {
    case Shape::Check:
        path.moveTo(m, s * 0.52);
        path.lineTo(s * 0.43, s - m);
        path.lineTo(s - m, m);
        break;
    case Shape::Return: // an arrow back to the left with a hook
        path.moveTo(s - m, s - m);
        path.lineTo(s - m, s * 0.45);
        path.lineTo(m, s * 0.45);
        path.moveTo(m + s * 0.17, s * 0.28);
        path.lineTo(m, s * 0.45);
        path.lineTo(m + s * 0.17, s * 0.62);
        break;
    case Shape::Withdraw: // a turning arrow
        path.arcMoveTo(QRectF(m, m, s - 2 * m, s - 2 * m), 150);
        path.arcTo(QRectF(m, m, s - 2 * m, s - 2 * m), 150, -260);
        path.moveTo(m - s * 0.04, s * 0.26);
        path.lineTo(m + s * 0.02, s * 0.44);
        path.lineTo(m + s * 0.2, s * 0.38);
        break;
    case Shape::Void:
        path.addEllipse(QRectF(m, m, s - 2 * m, s - 2 * m));
        path.moveTo(m + s * 0.07, s - m - s * 0.07);
        path.lineTo(s - m - s * 0.07, m + s * 0.07);
        break;
    case Shape::None:
        break;
    }
    p.drawPath(path);
}

// A standard icon drawn at the full size, so every command of a toolbar lines up.
QIcon fullSize(const QIcon& icon, int size) {
    QPixmap picture = icon.pixmap(QSize(size, size));
    if (picture.isNull() || picture.size() == QSize(size, size)) return icon;
    QPixmap canvas(size, size);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(0, 0, size, size),
                 picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    p.end();
    return QIcon(canvas);
}

// The caption's qHash picks one of the six palette entries by remainder, so the same caption
// always gets the same colour while different commands usually differ.
QColor badgeColour(const QString& caption) {
    static const QColor palette[] = {QColor(0x1e, 0x6f, 0xd9), QColor(0x2e, 0x9d, 0x3a),
                                     QColor(0x8e, 0x44, 0xad), QColor(0xd3, 0x54, 0x00),
                                     QColor(0x16, 0xa0, 0x85), QColor(0x7f, 0x8c, 0x8d)};
    const size_t hash = qHash(caption);
    return palette[hash % (sizeof palette / sizeof palette[0])];
}

} // namespace

// Declared ahead so toolbarIcon can call it before its definition.
QIcon toolbarIconUncached(const QString& caption, int size);

QIcon toolbarIcon(const QString& caption, int size) {
    // Drawn once per caption and size: the standard icons are decoded image files.
    static QHash<QString, QIcon> cache;
    // The separator keeps caption and size apart in the key, so one caption asked for at 16 and at
    // 24 pixels gets two entries.
    const QString key = caption + QLatin1Char('\x1f') + QString::number(size);
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    return cache.insert(key, toolbarIconUncached(caption, size)).value();
}

QIcon toolbarIconUncached(const QString& caption, int size) {
    // Whitespace is collapsed and then every space removed, so a caption written with spaces
    // between its characters still contains the keywords.
    const QString text = caption.simplified().remove(QLatin1Char(' '));
    for (const ThemeCommand& command : kThemeCommands) {
        if (!text.contains(QString::fromUtf16(command.keyword))) continue;
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(command.themeName));
        // A theme icon counts only if it yields a pixmap at this size; a null icon or one without
        // a pixmap falls through.
        if (!themed.isNull() && !themed.pixmap(QSize(size, size)).isNull()) return fullSize(themed, size);
        break;
    }
    Shape shape = Shape::None;
    // Every shape keyword is checked, so the last one found wins; a shape then skips the standard
    // icons below.
    for (const ShapeCommand& command : kShapeCommands)
        if (text.contains(QString::fromUtf16(command.keyword))) shape = command.shape;
    for (const StandardCommand& command : kStandardCommands) {
        if (shape != Shape::None) break;
        // Standard icons need the application's style, so without qApp the caption falls through
        // to a badge.
        if (text.contains(QString::fromUtf16(command.keyword)) && qApp)
            return fullSize(qApp->style()->standardIcon(command.pixmap), size);
    }
    // The sign defaults to the caption's first UTF-16 unit; an empty caption gives an empty sign.
    QString sign = text.left(1);
    for (const BadgeSign& badge : kBadgeSigns)
        if (text.contains(QString::fromUtf16(badge.keyword))) sign = QString::fromUtf16(badge.sign);
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(badgeColour(text));
    // Inset by one pixel on each side, with corners at 22% of the size.
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size * 0.22, size * 0.22);
    // A shape takes the place of the sign; an empty caption leaves a plain coloured badge with no
    // text.
    if (shape != Shape::None) {
        drawShape(p, shape, size);
    } else if (!text.isEmpty()) {
        QFont font = qApp ? qApp->font() : QFont();
        // The sign takes three fifths of the size but at least 8 pixels: 24 gives 14, 10 gives 8.
        font.setPixelSize(std::max(8, size * 3 / 5));
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, sign);
    }
    return QIcon(pixmap);
}

} // namespace lxqt

namespace lxqt {

// Adds one resource image per listed size, so the platform can pick the nearest size for each
// place it shows the icon.
QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/lxclient/lxclient-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace lxqt
