// The presets panel and the media panel of the menu strip, on the real main
// page with the real models: every dialog, refusal and text, the save dialog
// with the location from a local HTTP server, the library list, and the media
// menus. File dialogs are Qt's own, answered by the test.

#include "analysis/MonitorModel.h"
#include "app/DeclarativeWindow.h"
#include "common/SystemConfig.h"
#include "common/UserNotice.h"
#include "common/VariantListModel.h"
#include "results/PresetModel.h"
#include "results/ResModel.h"
#include "results/VideoModel.h"
#include "scan/FreqScanSetModel.h"
#include "tests/support/FileDialogAnswer.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/QmlPages.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using orvik::test::FileDialogAnswer;
using orvik::test::findVisual;
using orvik::test::LogRecorder;

namespace {

// The main page is loaded once in initTestCase and shared by every test, so popups, models and the
// preset library carry over from one test to the next.
const char *const kMainWinUrl = "qrc:/Orvik/MainWin/MainWin.qml";
// The panel sizes are multiples of this height: the presets box is 13 × 30 = 390 pixels wide, the
// library button 4 × 30 = 120, the name box 5 × 30 = 150, and the media box 3 × 2.5 × 30 = 225.
constexpr int kStripHeightPx = 30;
// The save-as menu's title strip, its twelve entries of 40 pixels and a margin.
constexpr qreal kSaveAsMenuHeightPx = 25 + 12 * 40 + 10;
// The save dialog's location field must show exactly this text, which joins, in order and without
// separators, the four ad_info parts that LocationServer's reply carries.
const QString kLocation = QStringLiteral("中国广东省深圳市南山区");
// While recording, the record button's imageUrl switches between this image and kRecordPressed.
// When the button is idle it shows this one.
const QString kRecordNormal = QStringLiteral("qrc:/res/video_record_icon_normal.png");
const QString kRecordPressed = QStringLiteral("qrc:/res/video_record_icon_pressed.png");
// Three points of a sweep, as frequency and level. A CSV export writes each point with three
// decimals, so {450.05, -90.0} becomes "450.050,-90.000".
const QVector<QPointF> kSweep = {{450.0, -92.0}, {450.025, -91.5}, {450.05, -90.0}};

// The location service: every request gets the same good reply.
class LocationServer : public QTcpServer {
public:
  // This is the number of requests answered since listen(). Tests take a copy before an action and
  // compare against it afterwards, because the page already asked once while it was built.
  int requests = 0;

  // The handler empties the queue of pending connections in one pass, so two connections that
  // arrive together are both served.
  LocationServer() {
    connect(this, &QTcpServer::newConnection, this, [this]() {
      while (QTcpSocket *socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() {
          // The reply goes out as soon as one read holds the blank line that ends the headers. A
          // read without it is dropped, and no request body is ever read.
          if (!socket->readAll().contains("\r\n\r\n")) return;
          ++requests;
          // In this JSON, status 0 marks success, and ad_info holds the nation, province, city and
          // district that make up kLocation.
          const QByteArray body =
              QStringLiteral(R"({"status":0,"message":"query ok","result":{"ad_info":)"
                             R"({"nation":"中国","province":"广东省","city":"深圳市","district":"南山区"}}})")
                  .toUtf8();
          // Content-Length is the byte count of the UTF-8 body. The Chinese characters take
          // several bytes each, so a character count would come out too short.
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
          // Together with "Connection: close", this ends every exchange, so the client sees a
          // complete response and each request opens a new connection.
          socket->disconnectFromHost();
        });
        // Sockets returned by nextPendingConnection are children of the server, so without
        // deleteLater they would pile up until the server itself is destroyed.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
};

// Any other server: counts the requests for each path and answers each with a 404.
class CountingServer : public QTcpServer {
public:
  // This maps a request path to the number of requests seen for it. For example, "GET /sentinel
  // HTTP/1.1" adds one to the key "/sentinel". A size of 1 therefore means that only one distinct
  // path was ever requested.
  QMap<QByteArray, int> requests;

  CountingServer() {
    connect(this, &QTcpServer::newConnection, this, [this]() {
      while (QTcpSocket *socket = nextPendingConnection()) {
        // Each connection gets its own buffer, shared through a shared_ptr with its readyRead
        // lambda. Data then accumulates across reads until the headers are complete.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer]() {
          buffer->append(socket->readAll());
          if (!buffer->contains("\r\n\r\n")) return;
          // The request line is split on spaces, and value(1) is the path. A malformed line with
          // no second part counts under an empty key instead of going out of range.
          const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
          ++requests[requestLine.value(1)];
          socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  // This builds an absolute loopback URL on the port chosen at listen(). The path must start with
  // "/", for example url("/name.png").
  QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }
};

// The visible button with this text below root.
QQuickItem *findButton(QQuickItem *root, const QString &text) {
  // A null root gives null, so a missing popup content makes clickButton fail through QVERIFY2
  // instead of crashing.
  if (!root) return nullptr;
  // A match must inherit QQuickAbstractButton, be visible and carry exactly this text. The search
  // is depth-first in child order, so the first such button wins. Hidden buttons are skipped, but
  // their children are still searched.
  if (root->inherits("QQuickAbstractButton") && root->isVisible() && root->property("text").toString() == text)
    return root;
  for (QQuickItem *child : root->childItems()) {
    if (QQuickItem *found = findButton(child, text)) return found;
  }
  return nullptr;
}

}  // namespace

// QtTest runs the private slots in their declared order, and several tests rely on state that
// earlier ones leave behind. library_refusals needs an empty library, library_deleteAsksFirst
// expects "Stage left" from the save-dialog test, and the list row positions depend on what is
// stored by then.
class TestPresetsBox : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  // init and cleanup run around every test function and around each row of a data-driven one.
  void init();
  void cleanup();
  void cleanupTestCase();

  void load_panelsSizedByTheStripWithTheirTexts();
  void library_refusals_data();
  void library_refusals();
  void saveCurrent_withoutSweep_warns_data();
  void saveCurrent_withoutSweep_warns();
  void saveDialog_showsRangesAndLocation_andNeedsNameAndRemark();
  void saveDialog_savesWithLocation_thenRefusesTheSameName();
  void library_listsPresets_selectAndLoad();
  void library_deleteAsksFirst();
  void library_importSaysWhatHappened_andDialogsOpenWhereTheLastFileWas();
  void library_textsFromFilesAreShownAsText_noImageFetched();
  void saveDialog_opensWithFocusInName_andEnterConfirms();
  void deleteConfirm_longName_wrapsAndKeepsTheWarningVisible();
  void dialogs_fitTheWindow_data();
  void dialogs_fitTheWindow();

  void saveAsMenu_entriesUnfold_andCsvWithoutSweepShowsNoDialog();
  void saveAsMenu_csvAndMaxHold_writeTheirPoints();
  void saveAsMenu_picture_requestsThePng();
  void saveAsMenu_escapeClosesWithoutAction();
  void uploadMenu_entriesOnlyShowTheNotice_data();
  void uploadMenu_entriesOnlyShowTheNotice();
  void recordButton_blinksExactlyWhileRunning();
  void recordButton_cancelledDialog_staysIdle();

private:
  QQuickWidget *view() const { return m_page->getView(); }
  // item searches the visual tree under the window's content item. A missing name only gives a
  // warning and returns null, and the caller's QVERIFY or use then fails.
  QQuickItem *item(const QString &objectName) const;
  // Popups are found in the QObject tree under the root object, because a Popup is not a visual
  // item. A missing one aborts the whole run through qFatal.
  QObject *popup(const QString &objectName) const;
  QQuickItem *contentOf(const QString &popupName) const;
  // The Popup's visible property reports whether it is open.
  bool isOpen(const QString &popupName) const { return popup(popupName)->property("visible").toBool(); }
  void click(QQuickItem *target) const;
  void clickButton(const QString &popupName, const QString &text) const;
  QString warningText() const;
  // presetItems is the list model of stored presets, read through invokeMethod so that its count
  // and entries can be used without its header.
  QObject *presetItems() const { return PresetModel::instance()->items(); }
  int presetCount() const;

  // m_log records log output for the whole run. take() returns what was recorded since the last
  // call and clears it, which is how each test sees only its own lines.
  std::unique_ptr<LogRecorder> m_log;
  std::unique_ptr<DeclarativeWindow> m_page;
  // m_dir is created anew for each test in init and removed in cleanup.
  std::unique_ptr<QTemporaryDir> m_dir;
  // m_location must live for the whole run, because the configuration written in initTestCase
  // points the page at its port.
  LocationServer m_location;
};

void TestPresetsBox::initTestCase() {
  // Registering QVector<QPointF> lets QSignalSpy store pointsChanged arguments, which
  // library_listsPresets_selectAndLoad reads back with value<QVector<QPointF>>().
  qRegisterMetaType<QVector<QPointF>>("QVector<QPointF>");
  // With no proxy, requests to the loopback servers go straight to them instead of through any
  // proxy set on the system.
  QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
  // The recorder is created before the page loads, so warnings raised while the QML is built are
  // captured too.
  m_log = std::make_unique<LogRecorder>();
  // Listening on LocalHost without a port takes any free port, and that port is written into the
  // configuration next.
  QVERIFY(m_location.listen(QHostAddress::LocalHost));
  // The location host and key must be in the configuration file before the page is loaded, since
  // the page asks for the location while it is built.
  SystemConfig::instance()->init();
  QJsonObject config = SystemConfig::instance()->readConfigInfo();
  config.insert(QStringLiteral("locationHost"), QStringLiteral("http://127.0.0.1:%1").arg(m_location.serverPort()));
  config.insert(QStringLiteral("locationKey"), QStringLiteral("ABCDE-FGHIJ-KLMNO-PQRST-UVWXY-Z0123"));
  QVERIFY(SystemConfig::instance()->writeConfigToFile(config));

  m_page.reset(orvik::test::loadQmlPage(QString::fromLatin1(kMainWinUrl)));
  // Ready means the QML loaded without errors. Every later lookup depends on this.
  QCOMPARE(view()->status(), QQuickWidget::Ready);
  // Escape reaches a popup only through the active window's shortcuts.
  m_page->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
  // The save dialog asks for the location once while the page is built.
  QCOMPARE(m_location.requests, 1);
}

// The XXXXXX in the template is replaced with random characters, so each test writes into a fresh
// folder under the test home. The take() discards log lines left from earlier.
void TestPresetsBox::init() {
  m_dir = std::make_unique<QTemporaryDir>(orvik::test::homePath() + QStringLiteral("/panel-XXXXXX"));
  QVERIFY(m_dir->isValid());
  m_log->take();
}

void TestPresetsBox::cleanup() {
  // Every popup is closed even after a failed test, so the next test starts with all of them shut.
  for (const char *name : {"presetPopup", "presetSaveDialog", "presetWarningDialog", "presetConfirmDialog",
                           "saveAsMenu", "uploadMenu", "uploadNoticeDialog"})
    QMetaObject::invokeMethod(popup(QString::fromLatin1(name)), "close");
  // Clearing the sweep puts every test back in the "no spectrum data" state, which the warning
  // tests need. Stopping the video resets the record button.
  MonitorModel::instance()->setLatestPoints({});
  VideoModel::instance()->setRunning(false);
  // Resetting the QTemporaryDir removes the folder together with the files the test wrote.
  m_dir.reset();
  ORVIK_VERIFY_NO_QML_WARNINGS();
}

void TestPresetsBox::cleanupTestCase() {
  m_page.reset();
}

QQuickItem *TestPresetsBox::item(const QString &objectName) const {
  // findVisual looks up the item by objectName under the window's content item.
  QQuickItem *found = findVisual(view()->quickWindow()->contentItem(), objectName);
  if (!found) qWarning("no item named %s", qPrintable(objectName));
  return found;
}

QObject *TestPresetsBox::popup(const QString &objectName) const {
  QObject *found = view()->rootObject()->findChild<QObject *>(objectName);
  if (!found) qFatal("no popup named %s", qPrintable(objectName));
  return found;
}

QQuickItem *TestPresetsBox::contentOf(const QString &popupName) const {
  // contentItem is the Popup's own content. Searching from it limits lookups to that popup, so
  // buttons with the same text elsewhere are not matched.
  return popup(popupName)->property("contentItem").value<QQuickItem *>();
}

void TestPresetsBox::click(QQuickItem *target) const {
  QVERIFY(target);
  // A popup that has just opened is laid out when the next frame is drawn: draw it now.
  view()->grabFramebuffer();
  // The item's centre is mapped to scene coordinates, which match the widget's coordinates because
  // the scene fills the QQuickWidget.
  const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
  QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void TestPresetsBox::clickButton(const QString &popupName, const QString &text) const {
  QQuickItem *button = findButton(contentOf(popupName), text);
  QVERIFY2(button, qPrintable(QStringLiteral("no button %1 in %2").arg(text, popupName)));
  click(button);
}

QString TestPresetsBox::warningText() const {
  return findVisual(contentOf(QStringLiteral("presetWarningDialog")), QStringLiteral("presetWarningText"))
      ->property("text")
      .toString();
}

int TestPresetsBox::presetCount() const {
  int count = 0;
  // If the call does not reach a count method, count stays 0.
  QMetaObject::invokeMethod(presetItems(), "count", Q_RETURN_ARG(int, count));
  return count;
}

void TestPresetsBox::load_panelsSizedByTheStripWithTheirTexts() {
  QQuickItem *presets = item(QStringLiteral("presetsBox"));
  QQuickItem *media = item(QStringLiteral("mediaBox"));
  QCOMPARE(presets->height(), qreal(kStripHeightPx));
  // The presets box is 13 × 30 = 390 pixels wide.
  QCOMPARE(presets->width(), qreal(13 * kStripHeightPx));
  // The media box is 3 × 2.5 × 30 = 225 pixels wide.
  QCOMPARE(media->width(), qreal(3 * 2.5 * kStripHeightPx));
  QCOMPARE(item(QStringLiteral("presetLibraryButton"))->property("text").toString(), QStringLiteral("预存库"));
  QCOMPARE(item(QStringLiteral("presetLibraryButton"))->width(), qreal(4 * kStripHeightPx));
  QCOMPARE(item(QStringLiteral("presetNameBox"))->width(), qreal(5 * kStripHeightPx));
  QCOMPARE(item(QStringLiteral("presetSaveCurrentButton"))->property("text").toString(),
           QStringLiteral("将当前存入库"));
  QCOMPARE(item(QStringLiteral("recordButton"))->property("text").toString(), QStringLiteral("录制视频"));
  QCOMPARE(item(QStringLiteral("saveAsButton"))->property("text").toString(), QStringLiteral("另存为"));
  QCOMPARE(item(QStringLiteral("uploadButton"))->property("text").toString(), QStringLiteral("在线上传"));
  QCOMPARE(item(QStringLiteral("recordButton"))->property("imageUrl").toString(), kRecordNormal);
}

void TestPresetsBox::library_refusals_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("warning");
  // Each row pairs a library button with the warning it must raise while the library is empty and
  // nothing is selected.
  QTest::newRow("export all of nothing") << "保存库"
                                         << "当前无预存数据，无法导出 !";
  QTest::newRow("delete without choice") << "删除预存"
                                         << "请选择需要删除的预存 !";
  QTest::newRow("load without choice") << "载入预存"
                                       << "请选择需要载入的预存 !";
  QTest::newRow("export without choice") << "保存文件"
                                         << "请选择需要导出的预存 !";
  QTest::newRow("online upload") << "在线上传"
                                 << "该功能权限不对外开放，敬请期待";
}

void TestPresetsBox::library_refusals() {
  QFETCH(QString, button);
  QFETCH(QString, warning);
  // These refusals only appear with an empty library, so this test must run before any preset is
  // saved.
  QCOMPARE(presetCount(), 0);
  click(item(QStringLiteral("presetLibraryButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("presetPopup")));
  // The panel lies right below the presets panel, as wide as it and square.
  QQuickItem *panel = findVisual(contentOf(QStringLiteral("presetPopup")), QStringLiteral("presetPanel"));
  QQuickItem *box = item(QStringLiteral("presetsBox"));
  QCOMPARE(panel->mapToScene(QPointF(0, 0)), box->mapToScene(QPointF(0, box->height())));
  QCOMPARE(panel->width(), box->width());
  QCOMPARE(panel->height(), box->width());

  // No preset exists and no row is selected, so each button in the table refuses with its own
  // text.
  clickButton(QStringLiteral("presetPopup"), button);

  QTRY_VERIFY(isOpen(QStringLiteral("presetWarningDialog")));
  QCOMPARE(warningText(), warning);
  clickButton(QStringLiteral("presetWarningDialog"), QStringLiteral("关闭"));
  QTRY_VERIFY(!isOpen(QStringLiteral("presetWarningDialog")));
  // Closing the warning leaves the library open underneath. The warning opens on top of the
  // library and does not replace it.
  QVERIFY(isOpen(QStringLiteral("presetPopup")));
}

void TestPresetsBox::saveCurrent_withoutSweep_warns_data() {
  QTest::addColumn<bool>("fromLibrary");
  // The strip's save button and the library's add button must lead to the same refusal.
  QTest::newRow("strip button") << false;
  QTest::newRow("library button") << true;
}

void TestPresetsBox::saveCurrent_withoutSweep_warns() {
  QFETCH(bool, fromLibrary);
  if (fromLibrary) {
    click(item(QStringLiteral("presetLibraryButton")));
    QTRY_VERIFY(isOpen(QStringLiteral("presetPopup")));
    clickButton(QStringLiteral("presetPopup"), QStringLiteral("添加预存"));
  } else {
    click(item(QStringLiteral("presetSaveCurrentButton")));
  }
  QTRY_VERIFY(isOpen(QStringLiteral("presetWarningDialog")));
  QCOMPARE(warningText(), QStringLiteral("未检查到频谱数据，无法存入预存库 !"));
  // Without a sweep, the save dialog never opens, and the library popup is closed too when the
  // request came from it.
  QVERIFY(!isOpen(QStringLiteral("presetSaveDialog")));
  QVERIFY(!isOpen(QStringLiteral("presetPopup")));
}

void TestPresetsBox::saveDialog_showsRangesAndLocation_andNeedsNameAndRemark() {
  // With a sweep present, the save button opens the dialog instead of the warning.
  MonitorModel::instance()->setLatestPoints(kSweep);
  // The baseline is needed because initTestCase already made one request.
  const int requests = m_location.requests;
  click(item(QStringLiteral("presetSaveCurrentButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("presetSaveDialog")));

  // The location is asked again at every opening.
  QCOMPARE(m_location.requests, requests + 1);
  QQuickItem *dialog = contentOf(QStringLiteral("presetSaveDialog"));
  QCOMPARE(findVisual(dialog, QStringLiteral("presetLocationField"))->property("text").toString(), kLocation);
  FreqScanSetModel *settings = FreqScanSetModel::instance();
  // The frequency field joins the scan settings' start and stop texts with " ~ ". The level field
  // below joins the lower and upper dBm texts in the same way.
  QCOMPARE(findVisual(dialog, QStringLiteral("presetFreqRangeField"))->property("text").toString(),
           QStringLiteral("%1 ~ %2").arg(settings->property("startFreqStr").toString(),
                                         settings->property("stopFreqStr").toString()));
  QCOMPARE(findVisual(dialog, QStringLiteral("presetLevelRangeField"))->property("text").toString(),
           QStringLiteral("%1 ~ %2").arg(settings->property("lowerDbmStr").toString(),
                                         settings->property("upperDbmStr").toString()));
  QVERIFY(findVisual(dialog, QStringLiteral("presetLocationField"))->property("readOnly").toBool());
  QVERIFY(!findVisual(dialog, QStringLiteral("presetNameField"))->property("readOnly").toBool());

  // A name without a remark: nothing is saved, and the user is told what is missing.
  findVisual(dialog, QStringLiteral("presetNameField"))->setProperty("text", QStringLiteral("Stage left"));
  clickButton(QStringLiteral("presetSaveDialog"), QStringLiteral("确认"));
  QVERIFY(isOpen(QStringLiteral("presetSaveDialog")));
  // A missing remark is reported through UserNotice rather than through the warning dialog, and
  // the dialog stays open for the user to complete it.
  QCOMPARE(UserNotice::instance()->lastText(), QStringLiteral("请填写备注"));
  QVERIFY(!isOpen(QStringLiteral("presetWarningDialog")));
  QCOMPARE(presetCount(), 0);

  // No: closed, and the typed name is gone.
  clickButton(QStringLiteral("presetSaveDialog"), QStringLiteral("关闭"));
  QTRY_VERIFY(!isOpen(QStringLiteral("presetSaveDialog")));
  // The dialog's content item is reused from one opening to the next, so closing it must clear the
  // field, or the old text would come back.
  QCOMPARE(findVisual(dialog, QStringLiteral("presetNameField"))->property("text").toString(), QString());
}

void TestPresetsBox::saveDialog_savesWithLocation_thenRefusesTheSameName() {
  MonitorModel::instance()->setLatestPoints(kSweep);
  QQuickItem *dialog = contentOf(QStringLiteral("presetSaveDialog"));
  // The same name is saved twice. The first attempt succeeds, and the second is refused because
  // the name is taken. Both close the dialog and empty its fields.
  const QStringList outcomes = {QStringLiteral("预存保存成功 !"), QStringLiteral("预存保存失败, 名称已被使用 !")};
  for (const QString &outcome : outcomes) {
    click(item(QStringLiteral("presetSaveCurrentButton")));
    QTRY_VERIFY(isOpen(QStringLiteral("presetSaveDialog")));
    findVisual(dialog, QStringLiteral("presetNameField"))->setProperty("text", QStringLiteral("Stage left"));
    findVisual(dialog, QStringLiteral("presetRemarkField"))->setProperty("text", QStringLiteral("rehearsal"));
    clickButton(QStringLiteral("presetSaveDialog"), QStringLiteral("确认"));

    QTRY_VERIFY(!isOpen(QStringLiteral("presetSaveDialog")));
    QTRY_VERIFY(isOpen(QStringLiteral("presetWarningDialog")));
    QCOMPARE(warningText(), outcome);
    QCOMPARE(findVisual(dialog, QStringLiteral("presetNameField"))->property("text").toString(), QString());
    QCOMPARE(findVisual(dialog, QStringLiteral("presetRemarkField"))->property("text").toString(), QString());
    clickButton(QStringLiteral("presetWarningDialog"), QStringLiteral("关闭"));
    QTRY_VERIFY(!isOpen(QStringLiteral("presetWarningDialog")));
  }
  // Only the first save stored anything, which shows that the duplicate name was refused and did
  // not overwrite the first preset.
  QCOMPARE(presetCount(), 1);
  QVariant entry;
  QMetaObject::invokeMethod(presetItems(), "at", Q_RETURN_ARG(QVariant, entry), Q_ARG(int, 0));
  const QJsonObject saved = entry.toJsonObject();
  QCOMPARE(saved.value(QStringLiteral("name")).toString(), QStringLiteral("Stage left"));
  QCOMPARE(saved.value(QStringLiteral("remark")).toString(), QStringLiteral("rehearsal"));
  QCOMPARE(saved.value(QStringLiteral("location")).toString(), kLocation);
}

void TestPresetsBox::library_listsPresets_selectAndLoad() {
  MonitorModel::instance()->setLatestPoints(kSweep);
  // The arguments are name, remark, location, start and stop frequency, lower and upper level, and
  // the sweep points.
  QCOMPARE(PresetModel::instance()->save(QStringLiteral("Hall"), QStringLiteral("evening"), QStringLiteral("Berlin"),
                                         QStringLiteral("470.000"), QStringLiteral("790.000"), QStringLiteral("-100"),
                                         QStringLiteral("-10"), kSweep),
           PresetModel::NO_ERROR);
  click(item(QStringLiteral("presetLibraryButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("presetPopup")));
  QQuickItem *list = findVisual(contentOf(QStringLiteral("presetPopup")), QStringLiteral("presetList"));
  // The list shows one row per stored preset.
  QCOMPARE(list->property("count").toInt(), presetCount());

  // The second row shows its entry in the four columns.
  QTRY_VERIFY(list->property("contentItem").value<QQuickItem *>()->childItems().size() >= 2);
  QQuickItem *row = nullptr;
  for (QQuickItem *candidate : list->property("contentItem").value<QQuickItem *>()->childItems()) {
    // Rows are 40 pixels high, so the second row starts at y = 40. Both sides are offset by 1
    // because qFuzzyCompare cannot compare a value with zero, which is the y of the first
    // candidate.
    if (qFuzzyCompare(candidate->y() + 1, 40.0 + 1)) row = candidate;
  }
  QVERIFY(row);
  QStringList texts;
  // The texts sit inside the row's first child, and only items that have a text property are
  // collected.
  const QList<QQuickItem *> cells = row->childItems().first()->childItems();
  for (QQuickItem *cell : cells) {
    if (cell->property("text").isValid()) texts << cell->property("text").toString();
  }
  // The date the sweep was measured, then the range in MHz as its header says.
  const QString date =
      MonitorModel::instance()->latestTime().addMSecs(-MonitorModel::instance()->latestTime().time().msec())
          .toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  // The range column joins the start and stop frequencies with " - ", unlike the save dialog's " ~
  // ".
  QCOMPARE(texts, QStringList({"Hall", "evening", "Berlin", date, "470.000 - 790.000"}));
  QStringList headers;
  for (QQuickItem *cell : findVisual(contentOf(QStringLiteral("presetPopup")), QStringLiteral("presetListHeader"))->childItems()) {
    if (cell->property("text").isValid()) headers << cell->property("text").toString();
  }
  QCOMPARE(headers, QStringList({"预存名称", "预存标注", "地点", "日期", "操作范围(MHz)"}));

  // A click on a row selects it. currentRow becomes its index, and the row's border takes the
  // selection colour.
  click(row);
  QCOMPARE(popup(QStringLiteral("presetPopup"))->property("currentRow").toInt(), 1);
  QCOMPARE(row->property("border").value<QObject *>()->property("color").value<QColor>(), QColor("deepskyblue"));

  // The spy is connected before the click. Loading must emit pointsChanged exactly once with the
  // stored sweep and then close the library.
  QSignalSpy loaded(PresetModel::instance(), &PresetModel::pointsChanged);
  clickButton(QStringLiteral("presetPopup"), QStringLiteral("载入预存"));
  QCOMPARE(loaded.count(), 1);
  QCOMPARE(loaded.at(0).at(0).value<QVector<QPointF>>(), kSweep);
  QTRY_VERIFY(!isOpen(QStringLiteral("presetPopup")));
}

void TestPresetsBox::library_deleteAsksFirst() {
  QVERIFY(presetCount() >= 1);
  const int count = presetCount();
  click(item(QStringLiteral("presetLibraryButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("presetPopup")));
  // Row 0 is expected to hold "Stage left", which the confirmation text names.
  popup(QStringLiteral("presetPopup"))->setProperty("currentRow", 0);

  // The first answer cancels and the second confirms, so after both the library holds exactly one
  // preset fewer.
  for (const QString &answer : {QStringLiteral("关闭"), QStringLiteral("确定")}) {
    clickButton(QStringLiteral("presetPopup"), QStringLiteral("删除预存"));
    QTRY_VERIFY(isOpen(QStringLiteral("presetConfirmDialog")));
    QCOMPARE(findVisual(contentOf(QStringLiteral("presetConfirmDialog")), QStringLiteral("presetConfirmText"))
                 ->property("text")
                 .toString(),
             QStringLiteral("是否删除预存: Stage left ? 删除预存无法恢复 !"));
    clickButton(QStringLiteral("presetConfirmDialog"), answer);
    QTRY_VERIFY(!isOpen(QStringLiteral("presetConfirmDialog")));
  }
  QCOMPARE(presetCount(), count - 1);
  // The removed row is not handed on to its neighbour.
  QCOMPARE(popup(QStringLiteral("presetPopup"))->property("currentRow").toInt(), -1);
}

void TestPresetsBox::saveDialog_opensWithFocusInName_andEnterConfirms() {
  MonitorModel::instance()->setLatestPoints(kSweep);
  const int count = presetCount();
  QQuickItem *dialog = contentOf(QStringLiteral("presetSaveDialog"));
  // Each named field is a wrapper, and its "field" property is the editable item whose focus
  // matters.
  auto fieldOf = [dialog](const char *name) {
    return findVisual(dialog, QString::fromLatin1(name))->property("field").value<QQuickItem *>();
  };
  click(item(QStringLiteral("presetSaveCurrentButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("presetSaveDialog")));
  QTRY_VERIFY(fieldOf("presetNameField")->hasActiveFocus());

  // Typed at once into the name; Enter without a remark keeps the dialog open.
  QTest::keyClicks(view(), QStringLiteral("Stage right"));
  QTest::keyClick(view(), Qt::Key_Return);
  QVERIFY(isOpen(QStringLiteral("presetSaveDialog")));
  QCOMPARE(presetCount(), count);

  // Tab moves the focus from the name to the remark.
  QTest::keyClick(view(), Qt::Key_Tab);
  QTRY_VERIFY(fieldOf("presetRemarkField")->hasActiveFocus());
  QTest::keyClicks(view(), QStringLiteral("soundcheck"));
  // Key_Enter, the keypad key, confirms as Key_Return does.
  QTest::keyClick(view(), Qt::Key_Enter);
  QTRY_VERIFY(!isOpen(QStringLiteral("presetSaveDialog")));
  QTRY_VERIFY(isOpen(QStringLiteral("presetWarningDialog")));
  QCOMPARE(warningText(), QStringLiteral("预存保存成功 !"));
  QCOMPARE(presetCount(), count + 1);

  // Opened again, the focus is back in the (emptied) name field.
  clickButton(QStringLiteral("presetWarningDialog"), QStringLiteral("关闭"));
  QTRY_VERIFY(!isOpen(QStringLiteral("presetWarningDialog")));
  click(item(QStringLiteral("presetSaveCurrentButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("presetSaveDialog")));
  QTRY_VERIFY(fieldOf("presetNameField")->hasActiveFocus());
  QCOMPARE(fieldOf("presetNameField")->property("text").toString(), QString());
}

void TestPresetsBox::deleteConfirm_longName_wrapsAndKeepsTheWarningVisible() {
  // The name has no spaces, so a fit depends on the text item wrapping at any character.
  const QString name = QStringLiteral("第二舞台左侧无线话筒接收机组晚间彩排用频率计划-备份副本-2026年12月");
  MonitorModel::instance()->setLatestPoints(kSweep);
  QCOMPARE(
      PresetModel::instance()->save(name, QStringLiteral("r"), QStringLiteral("l"), QStringLiteral("470.000"),
                                    QStringLiteral("790.000"), QStringLiteral("-100"), QStringLiteral("-10"), kSweep),
      PresetModel::NO_ERROR);
  // The row is looked up by name, because its position depends on what earlier tests stored.
  int row = -1;
  for (int i = 0; i < presetCount(); ++i) {
    QVariant entry;
    QMetaObject::invokeMethod(presetItems(), "at", Q_RETURN_ARG(QVariant, entry), Q_ARG(int, i));
    if (entry.toJsonObject().value(QStringLiteral("name")).toString() == name) row = i;
  }
  QVERIFY(row >= 0);
  click(item(QStringLiteral("presetLibraryButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("presetPopup")));
  popup(QStringLiteral("presetPopup"))->setProperty("currentRow", row);
  clickButton(QStringLiteral("presetPopup"), QStringLiteral("删除预存"));
  QTRY_VERIFY(isOpen(QStringLiteral("presetConfirmDialog")));
  // Drawing a frame now settles the wrapped layout before its sizes are read.
  view()->grabFramebuffer();

  QQuickItem *content = contentOf(QStringLiteral("presetConfirmDialog"));
  QQuickItem *text = findVisual(content, QStringLiteral("presetConfirmText"));
  QQuickItem *buttons = findVisual(content, QStringLiteral("presetConfirmButtons"));
  QVERIFY(text && buttons);
  QVERIFY(text->property("text").toString().endsWith(QStringLiteral("删除预存无法恢复 !")));
  // Nothing is cut off: the whole message fits its width in several lines,
  // and the lines end above the buttons, inside the box.
  QVERIFY(!text->property("truncated").toBool());
  QVERIFY(text->property("lineCount").toInt() > 1);
  QVERIFY2(text->property("contentWidth").toReal() <= text->width() + 0.5,
           qPrintable(QStringLiteral("%1 > %2").arg(text->property("contentWidth").toReal()).arg(text->width())));
  const QRectF box =
      text->parentItem()->mapRectToScene(QRectF(0, 0, text->parentItem()->width(), text->parentItem()->height()));
  // The text item may be taller than its text and centre it vertically. The top of the text is
  // therefore (height − contentHeight) / 2, mapped to the scene.
  const qreal top = text->mapToScene(QPointF(0, (text->height() - text->property("contentHeight").toReal()) / 2)).y();
  const qreal bottom = top + text->property("contentHeight").toReal();
  // At least 35 pixels must remain between the top of the box and the first line of text.
  QVERIFY(top >= box.top() + 35);
  QVERIFY2(
      bottom <= buttons->mapToScene(QPointF(0, 0)).y(),
      qPrintable(
          QStringLiteral("text bottom %1, buttons at %2").arg(bottom).arg(buttons->mapToScene(QPointF(0, 0)).y())));
  // A rectangle of the text's full width and 1 pixel height gives its horizontal extent in the
  // scene.
  QVERIFY(text->mapRectToScene(QRectF(0, 0, text->width(), 1)).left() >= box.left());
  QVERIFY(text->mapRectToScene(QRectF(0, 0, text->width(), 1)).right() <= box.right());

  // Confirming deletes the long-named preset, so the library returns to the state it was in before
  // this test.
  clickButton(QStringLiteral("presetConfirmDialog"), QStringLiteral("确定"));
  QTRY_VERIFY(!isOpen(QStringLiteral("presetConfirmDialog")));
}

void TestPresetsBox::dialogs_fitTheWindow_data() {
  QTest::addColumn<QSize>("size");
  // These three rows are sizes the window can take, and the smallest is 1024 × 540.
  QTest::newRow("smallest window") << QSize(1024, 540);
  QTest::newRow("1024 x 600") << QSize(1024, 600);
  QTest::newRow("start size") << QSize(1280, 750);
}

// The save dialog, the delete confirmation (with a long name), a warning and
// the library: nothing clipped or overlapping at any size the window can take.
void TestPresetsBox::dialogs_fitTheWindow() {
  QFETCH(QSize, size);
  // The window is resized first, and every dialog opened afterwards is checked against this size.
  m_page->onResize(size);
  const QRectF window(QPointF(0, 0), QSizeF(size));
  const auto check = [&](const QString &popupName) {
    QTRY_VERIFY(isOpen(popupName));
    view()->grabFramebuffer();
    // layoutFaults lists the faults it finds in the popup's content, measured against the window's
    // rectangle.
    QStringList faults = orvik::test::layoutFaults(contentOf(popupName), {}, window);
    // The library's rows show names, remarks and places as they were typed or
    // looked up: a column too narrow for one ends it with an ellipsis.
    QQuickItem *list = findVisual(contentOf(popupName), QStringLiteral("presetList"));
    if (list) {
      QList<QQuickItem *> texts;
      QList<QQuickItem *> controls;
      orvik::test::collect(list, texts, controls);
      // Elided texts inside the library list are accepted. Only their "cut short" entries are
      // removed, so other faults still fail the check.
      for (QQuickItem *text : texts) faults.removeAll("cut short: " + orvik::test::describe(text));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(popupName + ":\n" + faults.join("\n")));
    // Each popup is closed before the next one is opened, so they never overlap one another.
    QMetaObject::invokeMethod(popup(popupName), "close");
    QTRY_VERIFY(!isOpen(popupName));
  };

  MonitorModel::instance()->setLatestPoints(kSweep);
  click(item(QStringLiteral("presetSaveCurrentButton")));
  check(QStringLiteral("presetSaveDialog"));
  // A failed QTRY_VERIFY inside check returns only from the lambda, so the test checks
  // currentTestFailed itself and stops.
  if (QTest::currentTestFailed()) return;

  // The confirmation is opened through its own show method with a message, so no long-named preset
  // has to exist.
  QMetaObject::invokeMethod(
      popup(QStringLiteral("presetConfirmDialog")), "show",
      Q_ARG(QVariant, QStringLiteral("是否删除预存: %1 ? 删除预存无法恢复 !")
                          .arg(QStringLiteral("第二舞台左侧无线话筒接收机组晚间彩排用频率计划-备份副本-2026年12月"))),
      Q_ARG(QVariant, QVariant()));
  check(QStringLiteral("presetConfirmDialog"));
  if (QTest::currentTestFailed()) return;

  // With the sweep cleared, the save button produces the warning dialog instead.
  MonitorModel::instance()->setLatestPoints({});
  click(item(QStringLiteral("presetSaveCurrentButton")));
  check(QStringLiteral("presetWarningDialog"));
  if (QTest::currentTestFailed()) return;

  click(item(QStringLiteral("presetLibraryButton")));
  check(QStringLiteral("presetPopup"));
  // The window goes back to the start size for the tests that follow.
  m_page->onResize(QSize(1280, 750));
}

void TestPresetsBox::library_textsFromFilesAreShownAsText_noImageFetched() {
  // Names, remarks and locations come from files and servers: markup in them is
  // text, never rendered, and an image it names is never fetched.
  CountingServer server;
  // Each markup text names its own image path on the counting server, so any fetch shows which
  // text triggered it.
  QVERIFY(server.listen(QHostAddress::LocalHost));
  const QString name = QStringLiteral("<img src=\"%1\">").arg(server.url(QStringLiteral("/name.png")));
  const QString remark = QStringLiteral("<b>bold</b><img src=\"%1\">").arg(server.url(QStringLiteral("/remark.png")));
  const QString location = QStringLiteral("<img src=\"%1\">").arg(server.url(QStringLiteral("/location.png")));
  QCOMPARE(PresetModel::instance()->save(name, remark, location, QStringLiteral("470.000"), QStringLiteral("790.000"),
                                         QStringLiteral("-100"), QStringLiteral("-10"), kSweep),
           PresetModel::NO_ERROR);
  // The new entry is expected last in the list.
  const int row = presetCount() - 1;

  click(item(QStringLiteral("presetLibraryButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("presetPopup")));
  QQuickItem *list = findVisual(contentOf(QStringLiteral("presetPopup")), QStringLiteral("presetList"));
  // The test waits until the delegate for that row has been created.
  QTRY_VERIFY(list->property("contentItem").value<QQuickItem *>()->childItems().size() >= row + 1);
  popup(QStringLiteral("presetPopup"))->setProperty("currentRow", row);
  clickButton(QStringLiteral("presetPopup"), QStringLiteral("删除预存"));
  QTRY_VERIFY(isOpen(QStringLiteral("presetConfirmDialog")));
  view()->grabFramebuffer();

  // Every text item showing the entry holds it as plain text.
  QStringList shown;
  // A std::function is used because the lambda calls itself for every child.
  std::function<void(QQuickItem *)> collect = [&](QQuickItem *node) {
    const QString text = node->property("text").toString();
    // Only text items whose text still contains the markup are collected. An item that rendered
    // the markup would show other text, and that would also fail the contains checks below.
    if (node->inherits("QQuickText") && (text.contains(QLatin1String("<img")) || text.contains(QLatin1String("<b>")))) {
      shown << text;
      QVERIFY2(node->property("textFormat").toInt() == 0 /* Text.PlainText */, qPrintable(text));
    }
    for (QQuickItem *child : node->childItems()) collect(child);
  };
  collect(contentOf(QStringLiteral("presetPopup")));
  collect(contentOf(QStringLiteral("presetConfirmDialog")));
  QVERIFY(shown.contains(name));
  QVERIFY(shown.contains(remark));
  QVERIFY(shown.contains(location));
  QVERIFY(shown.contains(QStringLiteral("是否删除预存: %1 ? 删除预存无法恢复 !").arg(name)));

  // A request of our own through the page's network access, after the texts
  // were laid out and drawn: once it has arrived, an image request would have too.
  std::unique_ptr<QNetworkReply> sentinel(
      view()->engine()->networkAccessManager()->get(QNetworkRequest(QUrl(server.url(QStringLiteral("/sentinel"))))));
  // Once the sentinel has arrived, a frame is drawn and the pending events are handled, so an
  // image request would already have arrived too.
  QTRY_COMPARE(server.requests.value("/sentinel"), 1);
  view()->grabFramebuffer();
  QCoreApplication::processEvents();
  // A size of 1 means /sentinel was the only path requested, so no image path was fetched.
  QCOMPARE(server.requests.size(), 1);

  clickButton(QStringLiteral("presetConfirmDialog"), QStringLiteral("确定"));
  QTRY_VERIFY(!isOpen(QStringLiteral("presetConfirmDialog")));
  // The count drops back to row, so the deleted entry was the markup preset.
  QCOMPARE(presetCount(), row);
}

// Importing a preset file says on screen what happened: imported, refused, or
// a name the library already has. Each file dialog opens in the folder of the
// file chosen last.
void TestPresetsBox::library_importSaysWhatHappened_andDialogsOpenWhereTheLastFileWas() {
  MonitorModel::instance()->setLatestPoints(kSweep);
  PresetModel *presets = PresetModel::instance();
  QCOMPARE(presets->save(QStringLiteral("Balcony"), QStringLiteral("soundcheck"), QStringLiteral("Berlin"),
                         QStringLiteral("470.000"), QStringLiteral("790.000"), QStringLiteral("-100"),
                         QStringLiteral("-10"), kSweep),
           PresetModel::NO_ERROR);
  // The items model is cast to VariantListModel so that its entries, including each preset's file
  // path, can be read directly.
  auto *entries = qobject_cast<VariantListModel *>(presets->items());
  int row = -1;
  for (int i = 0; i < entries->count(); ++i) {
    if (entries->at(i).toMap().value(QStringLiteral("name")).toString() == QStringLiteral("Balcony")) row = i;
  }
  QVERIFY(row >= 0);
  const QString exported = m_dir->filePath(QStringLiteral("stage.dov"));
  // The stored file is copied out and the preset removed, so that the first import adds it back
  // without a name clash.
  QVERIFY(QFile::copy(entries->at(row).toMap().value(QStringLiteral("path")).toString(), exported));
  QVERIFY(presets->remove(row));
  // The file holds text that is not a preset, so the third import must refuse it.
  const QString garbage = m_dir->filePath(QStringLiteral("garbage.dov"));
  QFile file(garbage);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("not a preset");
  file.close();

  click(item(QStringLiteral("presetLibraryButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("presetPopup")));
  QQuickItem *open = findVisual(contentOf(QStringLiteral("presetPopup")), QStringLiteral("presetOpenFileButton"));
  // There are three imports: the file succeeds, the same file again is refused as a duplicate
  // name, and the garbage file is refused as unusable.
  const struct {
    QString path;
    QString notice;
  } imports[] = {{exported, QStringLiteral("导入成功：Balcony")},
                 {exported, QStringLiteral("导入失败：已有名为“Balcony”的预设")},
                 {garbage, QStringLiteral("导入失败：garbage.dov 不是可用的预设文件")}};
  bool first = true;
  for (const auto &import : imports) {
    // A new spy for each import starts from zero, so exactly one notice must follow each file.
    QSignalSpy notices(UserNotice::instance(), &UserNotice::noticed);
    // The answer is prepared before the click, so the file dialog that opens is answered with this
    // path.
    FileDialogAnswer answer(import.path);
    click(open);
    QTRY_VERIFY(answer.answered());
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(notices.first().first().toString(), import.notice);
    // From the second import on, the dialog must open in the folder of the file chosen last. The
    // first dialog's starting folder is not checked.
    if (!first) QCOMPARE(answer.directory(), QDir(m_dir->path()).absolutePath());
    first = false;
  }
  // The last folder is also stored in the configuration, where later sessions would read it.
  QCOMPARE(SystemConfig::instance()->readConfigInfo().value(QStringLiteral("lastFolder")).toString(),
           QDir(m_dir->path()).absolutePath());
  // The file dialogs took the activation away.
  m_page->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
}

void TestPresetsBox::saveAsMenu_entriesUnfold_andCsvWithoutSweepShowsNoDialog() {
  click(item(QStringLiteral("saveAsButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("saveAsMenu")));
  QObject *menu = popup(QStringLiteral("saveAsMenu"));
  // The menu is 5.5 × 30 + 200 = 365 pixels wide. With 100 pixels of padding on each side, this
  // leaves 165 pixels for the content.
  QCOMPARE(menu->property("width").toReal(), 5.5 * kStripHeightPx + 200);
  QCOMPARE(menu->property("leftPadding").toReal(), 100.0);
  QCOMPARE(menu->property("topPadding").toReal(), 35.0);
  QQuickItem *content = findVisual(contentOf(QStringLiteral("saveAsMenu")), QStringLiteral("saveAsMenuContent"));
  // The test waits until the unfolding ends at 25 + 480 + 10 = 515 pixels.
  QTRY_COMPARE(content->height(), kSaveAsMenuHeightPx);
  QCOMPARE(content->width(), 5.5 * kStripHeightPx);
  // Each entry is found by "mediaMenuEntry_" followed by its text.
  for (const char *entry : {"图片", "CSV", "CSV(最大值)", "CSV(最小值)", "CSV(平均值)", "CSV(占用率)", "频率列表",
                            "Workbench 扫描", "WSM 扫描", "Workbench 频率表", "WSM 频率表", "协调报告"})
    QVERIFY(findVisual(content, QStringLiteral("mediaMenuEntry_") + QString::fromUtf8(entry)));

  // Nothing to save: no dialog, and the user is told why.
  const struct {
    const char *entry;
    const char *notice;
  } empties[] = {{"CSV", "没有频谱图数据可供保存"}, {"频率列表", "频率列表为空：请先在自动列表中选择要保存的频率"}};
  for (const auto &empty : empties) {
    // Clicking an entry closes the menu, so each round opens it again when needed.
    if (!isOpen(QStringLiteral("saveAsMenu"))) {
      click(item(QStringLiteral("saveAsButton")));
      QTRY_VERIFY(isOpen(QStringLiteral("saveAsMenu")));
    }
    content = findVisual(contentOf(QStringLiteral("saveAsMenu")), QStringLiteral("saveAsMenuContent"));
    QTRY_COMPARE(content->height(), kSaveAsMenuHeightPx);
    QSignalSpy notices(UserNotice::instance(), &UserNotice::noticed);
    // The answer is prepared so that answered() would report a file dialog if one were opened.
    FileDialogAnswer answer(m_dir->filePath(QStringLiteral("never.csv")));
    click(findVisual(content, QStringLiteral("mediaMenuEntry_") + QString::fromUtf8(empty.entry)));
    QTRY_VERIFY(!isOpen(QStringLiteral("saveAsMenu")));
    // Pending events are handled so that a dialog, had one been requested, would already be
    // showing.
    QCoreApplication::processEvents();
    QVERIFY(!answer.answered());
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.first().first().toString(), QString::fromUtf8(empty.notice));
  }
  // The CSV refusal text is also logged exactly once.
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("没有频谱图数据可供保存")), 1);
}

void TestPresetsBox::saveAsMenu_csvAndMaxHold_writeTheirPoints() {
  MonitorModel::instance()->setLatestPoints(kSweep);
  // Peak, minimum, average and occupancy each get one point at 433.925, so every file below has
  // one line.
  MonitorModel::instance()->setPeakPoints({{433.925, -70.0}});
  MonitorModel::instance()->setHeldTraces({{433.925, -101.0}}, {{433.925, -85.5}}, {{433.925, 30.0}});
  const struct {
    const char *entry;
    const char *file;
    // Each point is written as "frequency,level" with three decimals and a trailing newline. For
    // example, -85.5 becomes "-85.500".
    QByteArray content;
  } cases[] = {{"CSV", "sweep.csv", "450.000,-92.000\n450.025,-91.500\n450.050,-90.000\n"},
               {"CSV(最大值)", "peak.csv.max", "433.925,-70.000\n"},
               {"CSV(最小值)", "min.csv.min", "433.925,-101.000\n"},
               {"CSV(平均值)", "avg.csv.avg", "433.925,-85.500\n"},
               {"CSV(占用率)", "busy.csv.occupancy", "433.925,30.000\n"}};
  // The saved file takes exactly the name given to the file dialog, suffix included.
  for (const auto &c : cases) {
    click(item(QStringLiteral("saveAsButton")));
    QTRY_VERIFY(isOpen(QStringLiteral("saveAsMenu")));
    QQuickItem *content = findVisual(contentOf(QStringLiteral("saveAsMenu")), QStringLiteral("saveAsMenuContent"));
    QTRY_COMPARE(content->height(), kSaveAsMenuHeightPx);
    const QString path = m_dir->filePath(QString::fromLatin1(c.file));
    FileDialogAnswer answer(path);
    click(findVisual(content, QStringLiteral("mediaMenuEntry_") + QString::fromUtf8(c.entry)));
    QTRY_VERIFY(answer.answered());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), c.content);
  }
  // The list keeps its current entry between openings.
  QQuickItem *content = findVisual(contentOf(QStringLiteral("saveAsMenu")), QStringLiteral("saveAsMenuContent"));
  // The entries are numbered from 0 with the picture first, so index 5 is the occupancy CSV, the
  // last entry clicked.
  QCOMPARE(content->property("currentIndex").toInt(), 5);
}

void TestPresetsBox::saveAsMenu_picture_requestsThePng() {
  // The picture entry only emits savePng, and the spy counts that request.
  QSignalSpy requested(ResModel::instance(), &ResModel::savePng);
  click(item(QStringLiteral("saveAsButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("saveAsMenu")));
  QQuickItem *content = findVisual(contentOf(QStringLiteral("saveAsMenu")), QStringLiteral("saveAsMenuContent"));
  QTRY_COMPARE(content->height(), kSaveAsMenuHeightPx);
  // The chart answers the request with its save dialog; cancel it.
  FileDialogAnswer answer{QString()};
  click(findVisual(content, QStringLiteral("mediaMenuEntry_图片")));
  QCOMPARE(requested.count(), 1);
  QTRY_VERIFY(!isOpen(QStringLiteral("saveAsMenu")));
}

void TestPresetsBox::saveAsMenu_escapeClosesWithoutAction() {
  QSignalSpy requested(ResModel::instance(), &ResModel::savePng);
  click(item(QStringLiteral("saveAsButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("saveAsMenu")));
  // The file dialogs of earlier tests took the activation away.
  m_page->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
  // The key goes to the window handle, where the popup's shortcut picks it up.
  QTest::keyClick(m_page->windowHandle(), Qt::Key_Escape);
  QTRY_VERIFY(!isOpen(QStringLiteral("saveAsMenu")));
  // A click beside the content closes it too.
  click(item(QStringLiteral("uploadButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("uploadMenu")));
  // This point, 20 pixels in from the bottom-right corner of the view, lies outside the menu.
  QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, QPoint(view()->width() - 20, view()->height() - 20));
  QTRY_VERIFY(!isOpen(QStringLiteral("uploadMenu")));
  QCOMPARE(requested.count(), 0);
  QVERIFY(!isOpen(QStringLiteral("uploadNoticeDialog")));
  // Neither closing path wrote a CSV, so no log line comes from saveCsv.
  QCOMPARE(LogRecorder::countFrom(m_log->take(), QStringLiteral("saveCsv")), 0);
}

void TestPresetsBox::uploadMenu_entriesOnlyShowTheNotice_data() {
  QTest::addColumn<QString>("entry");
  QTest::newRow("current scan") << "当前扫描";
  QTest::newRow("all presets") << "所有预存";
}

void TestPresetsBox::uploadMenu_entriesOnlyShowTheNotice() {
  QFETCH(QString, entry);
  click(item(QStringLiteral("uploadButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("uploadMenu")));
  // The upload menu is offset by 185 pixels of left padding.
  QCOMPARE(popup(QStringLiteral("uploadMenu"))->property("leftPadding").toReal(), 185.0);
  QQuickItem *content = findVisual(contentOf(QStringLiteral("uploadMenu")), QStringLiteral("uploadMenuContent"));
  // The upload menu's content unfolds to 3.5 × 30 = 105 pixels.
  QTRY_COMPARE(content->height(), 3.5 * kStripHeightPx);
  click(findVisual(content, QStringLiteral("mediaMenuEntry_") + entry));

  QTRY_VERIFY(!isOpen(QStringLiteral("uploadMenu")));
  QTRY_VERIFY(isOpen(QStringLiteral("uploadNoticeDialog")));
  QCOMPARE(findVisual(contentOf(QStringLiteral("uploadNoticeDialog")), QStringLiteral("uploadNoticeText"))
               ->property("text")
               .toString(),
           QStringLiteral("该功能权限不对外开放，敬请期待 !"));
  clickButton(QStringLiteral("uploadNoticeDialog"), QStringLiteral("关闭"));
  QTRY_VERIFY(!isOpen(QStringLiteral("uploadNoticeDialog")));
}

void TestPresetsBox::recordButton_blinksExactlyWhileRunning() {
  QQuickItem *button = item(QStringLiteral("recordButton"));
  VideoModel::instance()->setRunning(true);
  // The images must alternate pressed, normal and pressed again, each change within 3 seconds,
  // which shows the blinking repeats rather than switching only once.
  QTRY_COMPARE_WITH_TIMEOUT(button->property("imageUrl").toString(), kRecordPressed, 3000);
  QTRY_COMPARE_WITH_TIMEOUT(button->property("imageUrl").toString(), kRecordNormal, 3000);
  QTRY_COMPARE_WITH_TIMEOUT(button->property("imageUrl").toString(), kRecordPressed, 3000);
  VideoModel::instance()->setRunning(false);
  // Stopping the recording puts the normal image back at once, without waiting for the next blink.
  QCOMPARE(button->property("imageUrl").toString(), kRecordNormal);
}

void TestPresetsBox::recordButton_cancelledDialog_staysIdle() {
  // An empty path answers the next file dialog by cancelling it.
  FileDialogAnswer answer{QString()};
  click(item(QStringLiteral("recordButton")));
  QTRY_VERIFY(answer.answered());
  QVERIFY(!VideoModel::instance()->running());
  QCOMPARE(item(QStringLiteral("recordButton"))->property("imageUrl").toString(), kRecordNormal);
  // The "started" line is logged exactly once, even though running stays false after the cancel.
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("VideoModel started !")), 1);
}

ORVIK_TEST_MAIN(TestPresetsBox)
#include "tst_presetsbox.moc"
