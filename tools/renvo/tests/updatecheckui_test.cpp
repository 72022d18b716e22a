/*
 * Drives the update check through its attached window and action against a local HTTP fixture that
 * serves a version file signed with a test key. SetUp points the app folder, the maker web host
 * and the public key at the test values, and TearDown puts each one back so later tests start from
 * the defaults. The tests cover the menu action's captions and "up to date" reply, an accepted
 * download that shows a progress pop-up and then starts the updater, and an automatic check that
 * reaches nothing.
 */
#include "ansistring.h"
#include "updatecheckui.h"

#include "frminfo.h"
#include "httpfixture.h"
#include "messagebox.h"
#include "programstart.h"
#include "programtable.h"
#include "settings.h"
#include "signingkeys.h"
#include "updatecheck.h"
#include "updatesigning.h"

#include "testsupport.h"

#include <QAction>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
class UpdateCheckUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture must be listening before its address becomes the web host the check
        // contacts.
        ASSERT_TRUE(server.listening());
        app = MakeTestFolder(U("uiapp")) + u'/';
        SetAppFolder(app);
        SetMakerWebHost(server.baseAddress());
        SetUpdateLoopbackHttpAllowed(true);
        SetUpdatePublicKey(key.publicKey);
        // Automatic checks start off so only the check a test triggers runs.
        TavioSet.autoCheckUpdate = false;
        // The installed reader is 2.8, so a published ver=2.8 counts as current and 2.81 as newer.
        ASSERT_TRUE(WriteProgramVersion(kProgramReader, "2.8", app));
        AttachUpdateCheckUi(check, &window);
        check.setReadTimeoutMs(2000);
    }
    void TearDown() override
    {
        // The progress pop-up is closed so one test's window cannot be seen by the next.
        CloseInfoWindow();
        SetAppFolder({});
        SetMakerWebHost({});
        SetUpdateLoopbackHttpAllowed(false);
        SetUpdatePublicKey({});
    }

    // Serves the version file and its signature under the paths the check fetches; a file served
    // here with a wrong signature would not verify.
    void Publish(const QByteArray& file)
    {
        server.setBody(U("/vq/files/Tavio/i_version.txt"), file);
        server.setBody(U("/vq/files/Tavio/i_version.txt.sig"), key.sign(file));
    }

    HttpFixtureServer server;
    TestSigningKey key;
    QWidget window;
    TUpdateCheck check;
    QString app;
};

TEST_F(UpdateCheckUiTest, Action_isTheManualCheckWithItsCaption)
{
    TActionCollection actions(&window);
    QAction* action = actions.Add(VersionUpdateActionEntry(check));
    EXPECT_EQ(action->text(), U("软件升级"));
    EXPECT_EQ(action->toolTip(), U("软件升级"));
    EXPECT_EQ(action->objectName(), U("ADownVersionUpdate"));

    // The published version equals the installed 2.8, so the only message is the "already latest"
    // one.
    Publish("[Tavio]\r\nver=2.8\r\n");
    ScopedDialogAnswers answers;
    action->trigger();
    EXPECT_EQ(answers.MessageTexts(), QStringList { U("目前版本已经是最新的，暂时不需要升级。") });
}

TEST_F(UpdateCheckUiTest, AcceptedUpdate_showsProgressThenStartsTheUpdater)
{
    // 300 KB sent in 3 pieces 150 ms apart makes the download last long enough for the 20 ms watch
    // to see the progress label.
    const QByteArray program(300 * 1024, 'p');
    HttpFixtureServer::Route route;
    route.body = program;
    route.pieces = 3;
    route.pieceDelayMs = 150;
    server.setRoute(U("/vq/files/Tavio/update/Tavio.exe"), route);
    Publish("[Sys]\r\nDirectDown=1\r\n[Tavio]\r\nver=2.81\r\ndate=2024-05-06\r\nsha256=" + Sha256Hex(program)
        + "\r\n");
    WriteRecordingProgram(app, U("Renvo"));

    QStringList shownProgress;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &window, [&] {
        if (!InfoWindow())
            return;
        if (shownProgress.isEmpty()) // a picture of the pop-up for a look
            InfoWindow()->grab().save(TestOutputFolder() + U("/update-progress.png"));
        shownProgress << InfoWindow()->Label1->text();
    });
    watch.start(20);

    ScopedDialogAnswers answers;
    // The preset Yes accepts the download question, which is the first of the two messages checked
    // below.
    answers.PresetButton(kIdYes);
    check.ADownVersionUpdate();
    watch.stop();

    ASSERT_EQ(answers.Messages().size(), 2);
    EXPECT_EQ(answers.Messages()[0].flags & kMbButtonMask, kMbYesNo);
    EXPECT_TRUE(answers.Messages()[0].text.startsWith(U("已经有更新如下,需要现在下载吗？")));
    EXPECT_EQ(answers.Messages()[1].text, U("下载完成。如果升级的软件正在使用，将暂时关闭后重新打开。 "));
    ASSERT_FALSE(shownProgress.isEmpty());
    EXPECT_TRUE(shownProgress.first().startsWith(U("正在下载新版本 Tavio，稍候...")));
    EXPECT_EQ(InfoWindow(), nullptr);
    // The download lands beside the program as Tavio.ex_, and the pop-up is gone by the time the
    // call returns.
    EXPECT_EQ(ReadTestFile(app + U("Tavio.ex_")), program);

    // The recorded Renvo program got the program name and the new version, one per line.
    EXPECT_EQ(WaitForArguments(app + U("Renvo")), U("Tavio\n2.81"));
}

TEST_F(UpdateCheckUiTest, AutomaticCheck_windowNotActive_contactsNothing)
{
    Publish("[Tavio]\r\nver=9\r\n");
    // Automatic checking is on, but the test window was never shown or activated, so the tick
    // sends no request and shows nothing.
    TavioSet.autoCheckUpdate = true;
    ScopedDialogAnswers answers;
    check.TimerTick();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(answers.Messages().isEmpty());
}
} // namespace
