// The test seam of setting shell.screenshot (empty: off), for tests and the
// demo run, which look at the client as a user would. At every view tick
// while signed in:
//   <path>                          the main window's picture
//   <path without .png>-<name>.png  the picture of each other window shown
//                                   (a job window such as the frames
//                                   window), named by its object name
//   <path>.txt                      the text of the tables the main window
//                                   shows: a line with a table's object
//                                   name, a line of its column titles, then
//                                   a line per row; cells between tabs,
//                                   first the "Screen" position where a
//                                   click reaches the row ("x,y", "-" while
//                                   it is out of sight); then for each
//                                   window shown (the main window first) a
//                                   line "Controls" and its object name, a
//                                   line of titles, and a line per shown
//                                   button, tab, field and choice: its
//                                   "Screen" position, its kind ("button",
//                                   "tab", "field", "choice"), its object
//                                   name and its text (on one line, its
//                                   ends trimmed)
// Each file is written beside and renamed, so that a reader never sees
// half of one.
//
// Threads: GUI thread only.
#pragma once

class QWidget;

void shellSaveViewScreenshot(QWidget* window);
