// DialogJobTray: the narrow floating window, on top of the others, with one
// card per job of the studio's queue: the application icon and job id, a
// close button that cancels the job, the latest preview with a slider over
// the frames received, the state on a coloured label, a progress bar, and
// buttons for the frames window, suspend/resume and the output folder.
//
// The main window creates it on the first use of its "Job Tray" action and
// afterwards only shows and hides it; closing it hides it. It gets the job
// list of every queue refresh (UpdateJobTray) and each pushed preview image
// (AddPreviewImage).
//
// Threads: GUI thread, besides the workers: the cancel and state workers
// (queue_workers.h) and the frame player, which reaches the cards only
// through its queued signal. The row mutex guards the cards and maps.
#pragma once

#include <QDialog>
#include <QHash>
#include <QMutex>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QThread>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "kestrin/jobs/queue_workers.h"
#include "kestrin/shell/window/job_views.h"

class CHlvContainerList;
class QCloseEvent;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
struct HLV_CONTAINER;

// Plays the frames of a job once, one every jobs.tray_frame_ms, by
// signalling each frame number; queued jobs play one after the other. It
// starts itself again when an entry arrived after its last look.
class ImageAutoPlayThread : public QThread {
  Q_OBJECT
 public:
  ImageAutoPlayThread();
  // Queues the frames (ascending; they replace those of the job's entry
  // still waiting, if any) and starts the player unless it runs. GUI thread.
  void play(const QString& jobId, std::vector<int> frames);
 signals:
  void ImageAutoPlaySignal(QString jobId, int frame);

 protected:
  void run() override;

 private:
  struct Entry {
    QString jobId;
    std::vector<int> frames;
  };
  bool queued();
  std::mutex mutex_;
  std::deque<Entry> entries_;
};

class DialogJobTray : public QDialog, public ShellJobTray {
  Q_OBJECT
 public:
  explicit DialogJobTray(QWidget* parent);
  ~DialogJobTray() override;

  // ShellJobTray.
  void UpdateJobTray(CHlvContainerList* jobs) override;
  void AddPreviewImage(QString jobId, int frame, const void* bytes, size_t length) override;

  // What a card shows, for the tests.
  struct CardView {
    QLabel* name = nullptr;
    QPushButton* close = nullptr;
    QLabel* image = nullptr;
    QSlider* slider = nullptr;
    QLabel* state = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* frames = nullptr;
    QPushButton* suspend = nullptr;
    QPushButton* output = nullptr;
    int gridRow = 0;
  };
  // The card of the job id, or one with no widgets.
  CardView card(const QString& jobId) const;
  QStringList jobIds() const;
  size_t storedFrames(const QString& jobId) const;
  CancelJobThread& cancelThread() { return cancelThread_; }
  JobStateThread& stateThread() { return stateThread_; }

 signals:
  void hideWindow();

 public slots:
  void buttonClicked(bool checked);
  void sliderMoved(int frame);
  void ImageAutoPlaySlot(QString jobId, int frame);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Card;
  enum class Button { Close, Frames, Suspend, Output };
  void buildCard(Card& card);
  void refreshCard(Card& card);
  void removeCard(const QString& jobId);
  QPushButton* cardButton(Card& card, Button kind, const char* icon, const char* tip, int row, int column);
  void askCancel(Card& card);
  void askStateChange(Card& card);

  QScrollArea* scrollArea = nullptr;
  QGridLayout* grid_ = nullptr;
  int nextRow_ = 0;
  mutable QMutex rows_;
  std::map<QString, std::unique_ptr<Card>> cards_;
  QHash<QObject*, std::pair<Card*, Button>> buttons_;
  QHash<QObject*, Card*> sliders_;
  std::map<QString, std::map<int, QPixmap>> frames_;
  CancelJobThread cancelThread_;
  JobStateThread stateThread_;
  ImageAutoPlayThread player_;
};
