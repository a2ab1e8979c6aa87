#include "thumbnail_sheet.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

#include "screencapture/log/control_escape.h"
#include "vumo_screencapture.h"

namespace vumo_capture {
namespace {

constexpr int kCellWidth = 420;
constexpr int kPictureArea = 240;  // height of a cell's picture area
constexpr int kTitleHeight = 56;
constexpr int kIconSide = 44;
constexpr int kMargin = 10;
constexpr int kColumns = 4;

// The bitmap's pixels as a Qt image of its own (the list is freed before the sheet is saved).
QImage imageOf(const vumo_windowthumbnail_bitmap *bitmap) {
  if (!bitmap || !bitmap->data || bitmap->width <= 0 || bitmap->height <= 0) return QImage();
  return QImage(bitmap->data, bitmap->width, bitmap->height, bitmap->bytes_per_row,
                QImage::Format_RGBA8888_Premultiplied)
      .copy();
}

struct Candidate {
  uint32_t id = 0;
  std::string title;
  bool isScreen = false;
  QImage picture, icon;
};

std::vector<Candidate> listCandidates(const Options &options) {
  vumo_windowthumbnail_find_windows_async(options.iconsOnly);
  if (options.thumbnailSize) {
    const vumo_windowthumbnail_size size{options.thumbnailSize->first, options.thumbnailSize->second};
    vumo_windowthumbnail_set_thumbnailbitmap_size(&size, nullptr);
  }
  int32_t count = 0;
  vumo_windowthumbnail_window_item *list = vumo_windowthumbnail_find_windows(&count);
  std::vector<Candidate> candidates;
  for (int32_t i = 0; list && i < count; ++i) {
    const auto &record = list[i];
    candidates.push_back(Candidate{record.window_id, std::string(record.title, strnlen(record.title, 256)),
                                   record.is_screen != 0, imageOf(record.image), imageOf(record.icon)});
  }
  vumo_windowthumbnail_free_windows(list, count);
  return candidates;
}

// A checkerboard, so that transparent parts of icons show as such.
void paintChecker(QPainter &painter, const QRect &area) {
  constexpr int kSquare = 8;
  painter.fillRect(area, QColor(0xcc, 0xcc, 0xcc));
  for (int y = area.top(); y < area.bottom(); y += kSquare) {
    for (int x = area.left() + ((y - area.top()) / kSquare % 2) * kSquare; x < area.right(); x += 2 * kSquare) {
      painter.fillRect(QRect(x, y, kSquare, kSquare).intersected(area), QColor(0xee, 0xee, 0xee));
    }
  }
}

void paintCell(QPainter &painter, const Candidate &c, const QPoint &origin) {
  const QRect pictureArea(origin.x() + kMargin, origin.y() + kMargin, kCellWidth - 2 * kMargin, kPictureArea);
  painter.fillRect(pictureArea, QColor(0x30, 0x30, 0x30));
  if (!c.picture.isNull()) {
    const QSize fitted = c.picture.size().scaled(pictureArea.size(), Qt::KeepAspectRatio);
    const QRect target(pictureArea.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.drawImage(target, c.picture);
  } else {
    painter.setPen(QColor(0xaa, 0xaa, 0xaa));
    painter.drawText(pictureArea, Qt::AlignCenter, "no picture");
  }
  // The icon starts the title row, as a picker shows it.
  const QRect iconArea(pictureArea.left(), pictureArea.bottom() + 7, kIconSide, kIconSide);
  if (!c.icon.isNull()) {
    paintChecker(painter, iconArea);
    painter.drawImage(iconArea, c.icon);
  }
  painter.setPen(Qt::white);
  const int textLeft = iconArea.right() + 10;
  const QRect titleArea(textLeft, iconArea.top(), pictureArea.right() - textLeft, kIconSide);
  const QString title = QString::fromStdString(c.title) + QString(" (%1%2)").arg(c.isScreen ? "screen " : "").arg(c.id);
  painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(title, Qt::ElideRight, titleArea.width()));
}

QImage contactSheet(const std::vector<Candidate> &candidates) {
  const int columns = std::max(1, std::min<int>(kColumns, static_cast<int>(candidates.size())));
  const int rows = std::max(1, static_cast<int>((candidates.size() + columns - 1) / columns));
  const int cellHeight = kPictureArea + kTitleHeight + kMargin;
  QImage sheet(columns * kCellWidth, rows * cellHeight + kMargin, QImage::Format_RGB32);
  sheet.fill(QColor(0x18, 0x18, 0x1c));
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (size_t i = 0; i < candidates.size(); ++i) {
    const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    paintCell(painter, candidates[i], QPoint(column * kCellWidth, row * cellHeight));
  }
  return sheet;
}

bool save(const QImage &image, const std::string &path, FILE *out) {
  if (image.isNull()) return true;
  if (image.save(QString::fromStdString(path), "PNG")) return true;
  std::fprintf(out, "cannot write %s\n", path.c_str());
  return false;
}

std::string sizeText(const QImage &image) {
  return image.isNull() ? "none" : std::to_string(image.width()) + "x" + std::to_string(image.height());
}

}  // namespace

int writeThumbnails(const Options &options, FILE *out) {
  // Text needs a font database, not a display: the pictures come from the library, not from Qt.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "vumo-capture";
  char *argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);

  const std::vector<Candidate> candidates = listCandidates(options);
  bool written = true;
  for (const Candidate &c : candidates) {
    const std::string id = std::to_string(c.id);
    written = save(c.picture, options.pngFolder + "/picture-" + id + ".png", out) && written;
    written = save(c.icon, options.pngFolder + "/icon-" + id + ".png", out) && written;
    std::fprintf(out, "%u%s picture %s icon %s %s\n", c.id, c.isScreen ? " screen" : "", sizeText(c.picture).c_str(),
                 sizeText(c.icon).c_str(), vumo::log::escaped(c.title).c_str());
  }
  const std::string sheetPath = options.pngFolder + "/contact-sheet.png";
  written = save(contactSheet(candidates), sheetPath, out) && written;
  std::fprintf(out, "contact sheet: %s (%zu candidates)\n", sheetPath.c_str(), candidates.size());
  return written && !candidates.empty() ? 0 : 1;
}

}  // namespace vumo_capture
