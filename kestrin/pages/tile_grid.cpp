#include "kestrin/pages/tile_grid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>
#include <string>

#include "tarvelon-ui/common/text_helpers.h"

namespace {

constexpr int kMinTiles = 2, kMaxTiles = 50;

}  // namespace

PageTileGrid pageTileGridGroup(QVBoxLayout* layout, std::initializer_list<PageFormRow> after) {
  const PageTileWidgets boxes = pageTileBoxes();
  PageTileGrid grid{boxes.enabled,
                    boxes.automatic,
                    pageSlider("horizontalSliderNumRows", kMinTiles, kMaxTiles),
                    pageSlider("horizontalSliderNumCols", kMinTiles, kMaxTiles),
                    nullptr,
                    pageValueLabel("labelNumRows"),
                    nullptr,
                    pageValueLabel("labelNumCols")};
  QGroupBox* group = pageFormGroup(layout, "Tile Rendering:",
                                   {{"", grid.enabled, grid.automatic},
                                    {"Rows:", grid.rows, grid.rowsValue, "labelRows"},
                                    {"Cols:", grid.cols, grid.colsValue, "labelCols"}});
  pageFormAddRows(group, after);
  grid.rowsLabel = group->findChild<QLabel*>("labelRows");
  grid.colsLabel = group->findChild<QLabel*>("labelCols");
  return grid;
}

void pageTileGridConnect(QObject* page, const PageTileGrid& grid) {
  for (QCheckBox* box : {grid.automatic, grid.enabled}) QObject::connect(box, SIGNAL(clicked()), page, SLOT(checkboxClicked()));
  for (QSlider* slider : {grid.rows, grid.cols})
    QObject::connect(slider, SIGNAL(valueChanged(int)), page, SLOT(sliderChanged(int)));
}

void pageTileGridApply(const PageTileGrid& grid, const JobPageFields& f, QWidget* frameListLabel,
                       std::initializer_list<QWidget*> withTiles) {
  const bool tiles = grid.enabled->isChecked();
  const bool sliders = tiles && !grid.automatic->isChecked();
  grid.automatic->setEnabled(tiles);
  for (QWidget* w : {static_cast<QWidget*>(grid.rowsLabel), static_cast<QWidget*>(grid.rows),
                     static_cast<QWidget*>(grid.rowsValue), static_cast<QWidget*>(grid.colsLabel),
                     static_cast<QWidget*>(grid.cols), static_cast<QWidget*>(grid.colsValue)})
    w->setEnabled(sliders);
  for (QWidget* w : withTiles) w->setEnabled(tiles);
  frameListLabel->setEnabled(!tiles);
  f.frameList->setEnabled(!tiles);
  if (tiles) f.frameList->clear();
}

void pageTileGridShowValues(const PageTileGrid& grid) {
  grid.rowsValue->setText(QString::number(grid.rows->value()));
  grid.colsValue->setText(QString::number(grid.cols->value()));
}

void pageTileGridShow(const PageTileGrid& grid, HLV_CONTAINER* options, const PageTileOids& oids) {
  grid.enabled->setChecked(uiContainerText(options, oids.request) == "true");
  grid.automatic->setChecked(uiContainerText(options, oids.automatic) == "pool");
  grid.rows->setValue(static_cast<int>(uiContainerText(options, oids.rows).trimmed().toUInt()));
  grid.cols->setValue(static_cast<int>(uiContainerText(options, oids.cols).trimmed().toUInt()));
}

void pageTileGridWrite(const PageTileGrid& grid, HLV_CONTAINER* options, const PageTileOids& oids) {
  hlvContainerSet(options, oids.rows, std::to_string(grid.rows->value()).c_str());
  hlvContainerSet(options, oids.cols, std::to_string(grid.cols->value()).c_str());
  if (grid.enabled->isChecked()) hlvContainerSet(options, oids.request, "true");
  // Auto keeps its state while disabled, and is written then too.
  if (grid.automatic->isChecked()) hlvContainerSet(options, oids.automatic, "pool");
}

JobPageTiles pageTileGridChecks(const PageTileGrid& grid, QLineEdit* width, QLineEdit* height) {
  return {width->text().trimmed().toUInt(), height->text().trimmed().toUInt(), true,
          static_cast<uint32_t>(grid.rows->value()), static_cast<uint32_t>(grid.cols->value())};
}
