// The shell's workers and request hooks without the window: the tray
// request hook signed out, delivery-method keys, records crossing threads in
// queued signals, thumbnail loading and the progress rings.
#include <gtest/gtest.h>

#include <QImage>
#include <QMetaType>
#include <thread>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "kestrin/shell/window/gradient_progress_bar.h"
#include "kestrin/shell/tray/local_request_hooks.h"
#include "kestrin/shell/window/queued_types.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/worker_threads.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

std::string text(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) { return hlvContainerGetText(c, oid); }

}  // namespace

TEST(TrayRequestHook, SignedOutFillsTheRequestAndRefusesIt) {
  HLV_CONTAINER* request = tarvelonContainerCloudMessage();
  hlvContainerSet(request, CLOUD_MESSAGE_FLAGS, 0x2u);
  EXPECT_EQ(trayRequestHook(request, nullptr), 0);
  EXPECT_EQ(text(request, CLOUD_MESSAGE_RENDER_FARM_URL), "<no connection>");
  EXPECT_EQ(hlvContainerInternalGetUint(request, CLOUD_MESSAGE_RENDER_FARM_PORT_NO), 0u);
  EXPECT_EQ(text(request, CLOUD_MESSAGE_SOFTWARE_VERSION), "5.02");
  EXPECT_EQ(hlvContainerInternalGetUint(request, CLOUD_MESSAGE_API_FEATURE_VERSION), 176u);
  EXPECT_EQ(text(request, CLOUD_MESSAGE_IN_APP_PLUGIN_UPDATES), "None");
  EXPECT_EQ(text(request, CLOUD_MESSAGE_CID), "");
  EXPECT_EQ(text(request, CLOUD_MESSAGE_DELIVERY_METHODS), "job,frame,videoOnly,manual,ftpUpload,ftpDownload,none,emailNotify");
  // Bits of the peer's own stay; no session bit is added.
  EXPECT_EQ(hlvContainerInternalGetUint(request, CLOUD_MESSAGE_FLAGS), 0x2u);
  EXPECT_FALSE(hlvContainerIsSet(request, CLOUD_MESSAGE_STUDIO_CERTIFY_CODE));
  hlvContainerFree(request);
  EXPECT_EQ(trayRequestHook(nullptr, nullptr), 0);
  // The plug-in list goes out as a copy, none while the session has none.
  HLV_LIST* plugins = trayJobListHook(nullptr);
  EXPECT_EQ(plugins == nullptr, g_sessionRenderPlugins == nullptr);
  hlvContainerListDestroy(plugins);
}

TEST(TrayRequestHook, DeliveryMethodKeysFollowTheAllowedList) {
  struct Case {
    const char* allowed;
    const char* keys;
  } cases[] = {
      {"0,2,9", "job,ftpUpload,emailNotify"},
      {" 9 , 0 ,9", "job,emailNotify"},  // method order, trimmed, once each
      {"3,5,12,x", "ftpUploadEncrypt,ftpDownloadEncrypt"},
      {"", "job,frame,videoOnly,manual,ftpUpload,ftpDownload,none,emailNotify"},
  };
  for (const Case& c : cases) EXPECT_EQ(trayDeliveryMethodKeys(c.allowed).toStdString(), c.keys) << c.allowed;
}

TEST(QueuedTypes, RecordsAndStatusesCrossToTheGuiThread) {
  shellRegisterQueuedTypes();
  for (const char* name : {"HLV_CONTAINER*", "HLV_SSL*", "HLV_LIST*", "HLV_IMG_LIST*", "ZQV_CLOUD_STATUS",
                           "TARVELON_TQ_ERROR", "u_int", "UINT64"})
    EXPECT_NE(QMetaType::type(name), int(QMetaType::UnknownType)) << name;

  QueueThread queue;
  QObject receiver;
  HLV_CONTAINER* sent = hlvContainerCreate(2);
  HLV_CONTAINER* arrived = nullptr;
  ZQV_CLOUD_STATUS status{};
  u_int reason = 0;
  bool onGuiThread = false;
  QObject::connect(&queue, &QueueThread::QueueThreadSignal, &receiver,
                   [&](HLV_CONTAINER* reply, ZQV_CLOUD_STATUS s, u_int r) {
                     arrived = reply;
                     status = s;
                     reason = r;
                     onGuiThread = QThread::currentThread() == receiver.thread();
                   });
  std::thread worker([&] { emit queue.QueueThreadSignal(sent, ZQV_CLOUD_STATUS_NO_CONNECTION, 7); });
  worker.join();
  ASSERT_EVENTUALLY_QT(arrived != nullptr);
  EXPECT_EQ(arrived, sent);
  EXPECT_EQ(status, ZQV_CLOUD_STATUS_NO_CONNECTION);
  EXPECT_EQ(reason, 7u);
  EXPECT_TRUE(onGuiThread);
  hlvContainerFree(sent);
}

TEST(ThumbnailLoader, ScalesIntoTheStripOrSendsNothing) {
  shellRegisterQueuedTypes();  // as the window does before any loader runs
  TempDir folder;
  QImage wide(400, 200, QImage::Format_RGB32);
  wide.fill(Qt::darkCyan);
  ASSERT_TRUE(wide.save(QString::fromStdString(folder.file("wide.png"))));
  struct Case {
    std::string path;
    QSize size;  // empty: no image
  } cases[] = {{folder.file("wide.png"), QSize(183, 91)}, {folder.file("missing.png"), QSize()}, {"", QSize()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LoadThumbnailImageThread loader;
    loader.frame = 12;
    loader.path = QString::fromStdString(c.path);
    bool received = false;
    QImage* image = nullptr;
    u_int frame = 0;
    QObject::connect(&loader, &LoadThumbnailImageThread::SetImageSignal, &loader,
                     [&](u_int f, QString, QImage* i) {
                       received = true;
                       frame = f;
                       image = i;
                     });
    loader.start();
    ASSERT_EVENTUALLY_QT(received);
    loader.wait();
    EXPECT_EQ(frame, 12u);
    if (c.size.isEmpty()) {
      EXPECT_EQ(image, nullptr);
    } else {
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->size(), c.size);
    }
    delete image;
  }
}

TEST(GradientProgressBar, RingTextAndBounds) {
  QWidget panel;
  panel.setStyleSheet("background-color: rgb(60,60,60);");
  panel.resize(270, 130);
  GradientProgressBar upload("Upload\nProgress", &panel);
  GradientProgressBar credits("Render\nCredit\nBalance", &panel);
  credits.move(140, 0);
  EXPECT_EQ(upload.size(), QSize(130, 130));
  EXPECT_EQ(upload.centreText(), "0%\nUpload\nProgress");
  upload.setValue(42);
  EXPECT_EQ(upload.centreText(), "42%\nUpload\nProgress");
  upload.setValue(250);
  EXPECT_EQ(upload.value(), 100);
  upload.setValue(65);
  credits.setShowPercent(false);
  credits.setValue(30);
  EXPECT_EQ(credits.centreText(), "Render\nCredit\nBalance");
  panel.show();
  saveScreenshot(&panel, "gradient_progress_rings");
}
