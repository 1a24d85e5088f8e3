// The tile grid of the pages that split one frame into rows by columns of
// tiles (Maya, Modo): the boxes "Enabled" and "Auto", and a slider from 2
// to 50 with its value label for each of rows and columns. Auto lets the
// farm choose the rows from its pool; the sliders then do not count.
//
// Threads: GUI thread only.
#pragma once

#include <initializer_list>

#include "kestrin/pages/job_page.h"
#include "kestrin/pages/page_form.h"

class QLabel;
class QObject;
class QSlider;
class QVBoxLayout;

struct PageTileGrid {
  QCheckBox *enabled, *automatic;
  QSlider *rows, *cols;
  QLabel *rowsLabel, *rowsValue, *colsLabel, *colsValue;  // labelRows, labelNumRows, labelCols, labelNumCols
};

// The group "Tile Rendering:": the two boxes, the rows, the columns, then
// the rows of `after`; appended to the layout.
PageTileGrid pageTileGridGroup(QVBoxLayout* layout, std::initializer_list<PageFormRow> after = {});
// The boxes' clicked() to the page's checkboxClicked() slot and the
// sliders' valueChanged(int) to its sliderChanged(int).
void pageTileGridConnect(QObject* page, const PageTileGrid& grid);

// What the boxes allow: Auto while tiling; the sliders and their labels
// while tiling without Auto; `withTiles` while tiling; the frame list and
// its label only without tiling, which clears the list.
void pageTileGridApply(const PageTileGrid& grid, const JobPageFields& f, QWidget* frameListLabel,
                       std::initializer_list<QWidget*> withTiles = {});
// The sliders' values into their labels.
void pageTileGridShowValues(const PageTileGrid& grid);

// The record's tile objects and the grid: "pool" for Auto, the rows and
// columns as unsigned decimal texts (a text that is no number reads 0; the
// slider keeps its range), "true" for a tile request.
struct PageTileOids {
  HLV_CONTAINER_OID request, rows, cols, automatic;
};
void pageTileGridShow(const PageTileGrid& grid, HLV_CONTAINER* options, const PageTileOids& oids);
void pageTileGridWrite(const PageTileGrid& grid, HLV_CONTAINER* options, const PageTileOids& oids);
// The tile checks of a tile job over this grid and the image size fields.
JobPageTiles pageTileGridChecks(const PageTileGrid& grid, QLineEdit* width, QLineEdit* height);
