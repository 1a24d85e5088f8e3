// xPanelsWidget: a settings document (JSON) shown as a scrollable column of
// collapsible panels, one panel per section and one row of input widgets per
// field, and the edited values written back into that document.
//
// Document: {"schema": [group, ...]}; each group is an object whose members
// are sections (name -> {"fields": [...], "panelState": "open" | "closed"});
// each element of "fields" is an object whose members are fields (name ->
// field object with "widget" and the members of its kind). Objects are
// visited in ascending order of their member names (by UTF-16 code, so
// "General" comes before "base"), arrays in index order; panels and rows
// follow that order. A section without "fields" gets no panel, a field
// without "widget" (or of the kind "section" or an unknown kind) no row.
//
// Field key: "<section name>:<field name>". It names a row in every registry
// and in every signal; a later row under the same key replaces the earlier
// one in the registries.
//
// Use: construct, set the look (label width, style sheets, icons; each
// setter affects only rows built afterwards), optionally AttachToScrollArea,
// then SetSchema. Rows live until the widget is destroyed; a second
// SetSchema appends its panels below the first ones. GetSchema writes the
// rows' values into the stored document ("default", "isUpdated" and for
// combo boxes "defaultText") and returns a copy; GetSchemaText returns it as
// indented JSON.
//
// Ownership: every widget, validator and panel is a Qt child of this widget;
// the registries hold plain pointers and own nothing. The widget owns its
// PanelRecords; pointers returned by SetSchema / AddPanel stay valid while it
// lives.
//
// GUI thread only; every slot is a direct connection.
#pragma once

#include <QIcon>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTabWidget;
class xPanelsWidget;

// One panel's place for its next row.
struct PanelRecord {
  uint32_t nextRow = 0;
  QGridLayout* grid = nullptr;  // of the panel body
  xPanelsWidget* owner = nullptr;
};

class xPanelsWidget : public QWidget {
  Q_OBJECT

 public:
  // Panel states of AddPanel (bits).
  static constexpr int kPanelFixed = 1;  // the title cannot collapse it
  static constexpr int kPanelOpen = 2;
  static constexpr int kPanelClosed = 4;

  explicit xPanelsWidget(QWidget* parent = nullptr);
  ~xPanelsWidget() override;

  // The look of the rows built afterwards. Label width: fixed width of every
  // row label (200 until set).
  void SetLabelWidth(int width);
  void SetLabelStyleSheet(QString style);
  void SetLineEditStyleSheet(QString style);
  void SetComboBoxStyleSheet(QString style);
  void SetSpinBoxStyleSheet(QString style);
  void SetCheckBoxStyleSheet(QString style);  // "checkbox" and "checkBoxSlider"
  void SetButtonIcon(QString file);           // "textboxPushButton" buttons
  void SetBrowseIcon(QString file);           // folder and file browse buttons

  // Places this widget at the top of a new contents widget of the host's
  // scroll area (whose own vertical scroll bar goes off: the panels scroll
  // in their inner area) and returns that contents widget; null for a null
  // area.
  QWidget* AttachToScrollArea(QScrollArea* area);

  // Stores the document (replacing the earlier one) and builds its panels;
  // returns the last panel built, or null when none was. A document without
  // "schema" is refused: null, nothing stored, nothing built.
  PanelRecord* SetSchema(const QJsonObject& document);
  // State: kPanelFixed, kPanelOpen or kPanelClosed (the body starts hidden).
  PanelRecord* AddPanel(QString title, int state);
  void BuildPanel(PanelRecord* panel, QString sectionName, const QJsonArray& fields);

  // Row builders: each places its widgets in the panel's next row, advances
  // it, and returns the widget that carries the row's value. Options of the
  // field object beyond these arguments are applied by BuildPanel.
  QCheckBox* AddCheckBoxRow(PanelRecord* panel, QString key, QString label, QString toolTip);
  QCheckBox* AddCheckBox2Row(PanelRecord* panel, QString key, QString label, QString toolTip);
  QLineEdit* AddLineEditRow(PanelRecord* panel, QString key, QString label, QString toolTip);
  QLineEdit* AddLineEditButtonRow(PanelRecord* panel, QString key, QString label, QString toolTip,
                                  QString placeholder, QString buttonText);
  QLineEdit* AddFolderRow(PanelRecord* panel, QString key, QString label, QString toolTip,
                          QString placeholder);
  QLineEdit* AddFileRow(PanelRecord* panel, QString key, QString label, QString toolTip, QString placeholder);
  QLineEdit* AddTextInputRow(PanelRecord* panel, QString key, QString toolTip, QString placeholder,
                             QIcon actionIcon);
  QSlider* AddIntSliderRow(PanelRecord* panel, QString key, QString label, int minimum, int maximum,
                           int value, QString suffix);
  // Positions are the values × scale (see sliderPosition); a scale of 0
  // builds no row and returns null.
  QSlider* AddDoubleSliderRow(PanelRecord* panel, QString key, QString label, double minimum, double maximum,
                              double value, int scale, QString suffix);
  QSlider* AddCheckBoxSliderRow(PanelRecord* panel, QString key, QString checkBoxText, QString sliderToolTip,
                                int minimum, int maximum, int value, QString suffix);
  QComboBox* AddComboBoxRow(PanelRecord* panel, QString key, QString label, QString toolTip, int width);
  QSpinBox* AddSpinBoxRow(PanelRecord* panel, QString key, QString label, QString toolTip, int minimum,
                          int maximum, int value, int width);

  // Writes every row's current value into the stored document (only fields
  // with a "default" whose row differs from it: "default" := the value,
  // "isUpdated" := true, combo boxes also "defaultText") and returns a copy.
  // Every visited section comes back with a "fields" array, the document
  // with a "schema" array.
  QJsonObject GetSchema();
  // GetSchema, then the stored document as indented JSON text.
  QString GetSchemaText();
  // Writes the stored document as it stands (no write-back) as indented
  // JSON, replacing the file; false (and two debug messages) when the file
  // cannot be opened.
  bool SaveSchemaFile(QString path);

  // The row widgets by field key. A key without one writes the debug message
  // "xPanelsWidget::<lookup>( <key> ) :not found!!" and returns a new hidden,
  // unregistered widget in its initial state.
  QCheckBox* checkBoxWidget(const QString& key);
  QLineEdit* lineEditWidget(const QString& key);
  QSlider* sliderWidget(const QString& key);
  QComboBox* comboBoxWidget(const QString& key);
  QSpinBox* spinBoxWidget(const QString& key);

  // A decimal slider's position for a value: value × scale, truncated toward
  // zero, where a product within floating error of a whole number counts as
  // that number (0.29 × 100 gives 29, 0.755 × 100 gives 75); clamped to the
  // int range.
  static int sliderPosition(double value, int scale);

 signals:
  void pushButtonSignal(QString key);
  void currentIndexChanged(QString key, int index);
  void onClicked(QString key);
  void lineEditChangeSignal(QString key, QString text);
  void tabWidgetChangeSignal(QString key, QString tabText);

 public slots:
  void on_pushButton_clicked();
  void on_pushButton_clicked_dir();
  void on_pushButton_clicked_file();
  void lineEditChangeSlot(QString text);
  void tabCurrentChangedSlot(int index);
  // Shows the position in the slider's value label ("12.340 px", "-3 deg").
  void sliderMoved(int position);
  void sliderReleased();
  void currentIndexChanged(int index);
  void onClicked();
  void onClickedEnableDependants();
  void textInputSlot();

 private:
  using KindBuilder = void (xPanelsWidget::*)(PanelRecord*, const QString&, const QJsonObject&);
  static KindBuilder builderOf(const QString& widgetKind);

  void buildLabel(PanelRecord* panel, const QString& key, const QJsonObject& field);
  void buildCheckBox(PanelRecord* panel, const QString& key, const QJsonObject& field);
  void buildCheckBox2(PanelRecord* panel, const QString& key, const QJsonObject& field);
  void buildTextBox(PanelRecord* panel, const QString& key, const QJsonObject& field);
  void buildTextInput(PanelRecord* panel, const QString& key, const QJsonObject& field);
  void buildTextBoxReadOnly(PanelRecord* panel, const QString& key, const QJsonObject& field);
  void buildTextBoxPushButton(PanelRecord* panel, const QString& key, const QJsonObject& field);
  void buildDirectoryPath(PanelRecord* panel, const QString& key, const QJsonObject& field);
  void buildFilePath(PanelRecord* panel, const QString& key, const QJsonObject& field);
  void buildSlider(PanelRecord* panel, const QString& key, const QJsonObject& field);
  void buildCheckBoxSlider(PanelRecord* panel, const QString& key, const QJsonObject& field);
  void buildComboBox(PanelRecord* panel, const QString& key, const QJsonObject& field);
  void buildSpinBox(PanelRecord* panel, const QString& key, const QJsonObject& field);

  QLabel* addRowLabel(PanelRecord* panel, const QString& key, const QString& text);
  QLabel* addValueLabel(PanelRecord* panel, QSlider* slider, const QString& text);
  QLineEdit* newLineEdit(const QString& toolTip, const QString& placeholder);
  QSlider* newSlider(int minimum, int maximum);
  void registerCheckBox(const QString& key, QCheckBox* box);
  QLineEdit* browseTargetOfSender() const;
  void connectSlider(QSlider* slider);
  QLineEdit* addBrowseRow(PanelRecord* panel, const QString& key, const QString& label,
                          const QString& toolTip, const QString& placeholder, const QString& browseToolTip,
                          void (xPanelsWidget::*browse)());

  // Write-back of one field object (which has "widget") by its kind.
  void writeBackField(const QString& key, QJsonObject& field);

  QScrollArea* scrollArea_ = nullptr;
  QWidget* panelContainer_ = nullptr;
  QMap<QString, QWidget*> valueWidgets_;
  QMap<QString, QStringList> dependants_;
  std::vector<std::unique_ptr<PanelRecord>> panels_;
  QMap<QString, QLabel*> labels_;
  QMap<QString, QLineEdit*> lineEdits_;
  QMap<QString, QCheckBox*> checkBoxes_;
  QMap<QString, QSlider*> sliders_;
  QMap<QString, QComboBox*> comboBoxes_;
  QMap<QString, QSpinBox*> spinBoxes_;
  QMap<QString, QTabWidget*> tabWidgets_;
  QMap<QString, QPushButton*> pushButtons_;
  QMap<QSlider*, QLabel*> valueLabels_;
  QMap<QPushButton*, QLineEdit*> browseTargets_;
  QMap<QPushButton*, QString> buttonKeys_;
  QMap<QComboBox*, QString> comboKeys_;
  QMap<QCheckBox*, QString> checkBoxKeys_;
  QMap<QLineEdit*, QString> textInputKeys_;
  QMap<QTabWidget*, QString> tabKeys_;
  QString buttonIcon_;
  QString lineEditStyle_;
  QString labelStyle_;
  QString browseIcon_;
  QString comboBoxStyle_;
  QString spinBoxStyle_;
  QString checkBoxStyle_;
  int labelWidth_ = 200;
  QJsonObject schema_;
  QWidget* hostContents_ = nullptr;
  QScrollArea* hostScrollArea_ = nullptr;
};
