// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Tallywick developers

#include "MainWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "TestFiles.h"
#include "TimersLines.h"
#include "board/LocaleTexts.h"
#include "board/TimerBoard.h"
#include "storage/TimersFile.h"
#include "windows/MainWindow.h"
#include "windows/SaveAsWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace TimersLines;

// Print Me: without a printer, and the window's image on a printed page.
class TestMainWindowPrinting : public QObject
{
    Q_OBJECT

private slots:
    void printWithoutPrinter();
    void printWindowToPdf();
};

void TestMainWindowPrinting::printWithoutPrinter()
{
    // The message depends on there being no printer, so the test is skipped on a machine that has
    // a default one.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a default printer is installed here");
    MainWindowFixture w;
    QVERIFY(w.isValid());
    MainWindow& form = w.start();
    // The click returns with the box still open, and answerOpenBoxes() then records it and presses
    // OK. The checks on its title and text read that record.
    MessageBoxAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(w.find<QPushButton>(Layout::Main::printButton), Qt::LeftButton);
    answerer.answerOpenBoxes();
    // The count comes first because first() must not be called on an empty list.
    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(answerer.boxes().first().title, QStringLiteral("Tallywick"));
    QVERIFY(answerer.boxes().first().text.contains(QStringLiteral("printer")));
    QVERIFY(form.isVisible());
}

// The test calls printWindow() with a printer of its own, so neither the button nor an installed
// printer is involved. It then reads the PDF back in two ways: pdfinfo gives the page count and
// title, and pdftoppm turns the page into an image whose pixels are measured.
void TestMainWindowPrinting::printWindowToPdf()
{
    // findExecutable() returns an empty string for a tool that is not on the path, and the test is
    // then skipped.
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftoppm.isEmpty() || pdfinfo.isEmpty())
        QSKIP("pdftoppm and pdfinfo (poppler-utils) are needed to read the printout back");
    MainWindowFixture w;
    QVERIFY(w.isValid());
    QTemporaryDir out;
    QVERIFY(out.isValid());
    MainWindow& form = w.start();
    w.addByButton(QStringLiteral("Printed timer"));

    const QString pdf = out.filePath(QStringLiteral("window.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QVERIFY(form.printWindow(printer));
    // The file is read while the printer object still exists, so printWindow() has to have
    // finished the document by the time it returns.
    QVERIFY(TestFiles::read(pdf).startsWith("%PDF-"));

    QProcess info;
    info.start(pdfinfo, {pdf});
    // The limit is in milliseconds. The wait also fails if the tool could not be started, and the
    // exit code is only meaningful after it has succeeded.
    QVERIFY(info.waitForFinished(30000));
    QCOMPARE(info.exitCode(), 0);
    const QString pdfInfo = QString::fromUtf8(info.readAllStandardOutput());
    // With the multiline option ^ and $ match at each line of the output. The $ right after the 1
    // keeps a count such as 12 from passing.
    QVERIFY2(pdfInfo.contains(QRegularExpression(QStringLiteral("^Pages:\\s+1$"),
                                                 QRegularExpression::MultilineOption)),
             "the printout is not one page");
    // The document's title, which a print queue and a PDF viewer show.
    QVERIFY2(pdfInfo.contains(QRegularExpression(QStringLiteral("^Title:\\s+Tallywick$"),
                                                 QRegularExpression::MultilineOption)),
             qPrintable(pdfInfo));

    QProcess render;
    // The last argument is a name without extension; with -singlefile the tool adds .png and no
    // page number, which gives the page.png loaded below. At 50 dots per inch a page 8 inches wide
    // is 400 pixels, few enough to scan one by one.
    render.start(pdftoppm,
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                  QStringLiteral("-singlefile"), pdf, out.filePath(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished(30000));
    QCOMPARE(render.exitCode(), 0);
    const QImage page(out.filePath(QStringLiteral("page.png")));
    QVERIFY(!page.isNull());

    // The window is the only thing on the page: its image, scaled with its proportions,
    // with dark text and frames on it.
    QRect painted;
    int dark = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const int gray = qGray(page.pixel(x, y));
            // Anything darker than near-white widens the bounding rectangle. It starts as a null
            // rectangle, and uniting that with the first pixel gives just that pixel.
            if (gray < 250)
                painted |= QRect(x, y, 1, 1);
            if (gray < 100)
                ++dark;
        }
    }
    QVERIFY2(dark > 200, qPrintable(QStringLiteral("%1 dark pixels").arg(dark)));
    // An empty rectangle would make the division by its height below meaningless.
    QVERIFY(!painted.isEmpty());
    // The cast keeps the fraction. The window's 668 / 444 is about 1.505, so 300 x 200 (1.5)
    // passes and 300 x 220 (1.36) fails.
    const double aspect = double(painted.width()) / painted.height();
    QVERIFY2(
        qAbs(aspect - 668.0 / 444.0) < 0.05,
        qPrintable(QStringLiteral("painted %1 x %2").arg(painted.width()).arg(painted.height())));
    // The proportions alone would also fit a tiny picture, so the image has to take up more than
    // half of the page's width.
    QVERIFY(painted.width() > page.width() / 2);
}

QTEST_MAIN(TestMainWindowPrinting)
#include "test_mainwindow_printing.moc"
