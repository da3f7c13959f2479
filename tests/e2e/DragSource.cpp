// A drag source for the whole-program tests: a small window that, when the left button is pressed
// on it, starts a real drag of the files named on its command line (as a file manager does).
// Prints the drop's outcome ("copy", "move", "ignore") and ends a few seconds after the drop.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("velmora-drag-source"));
        setFixedSize(80, 80);
        setStyleSheet(QStringLiteral("background: #4a7"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto* mime = new QMimeData;
        mime->setUrls(m_urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        std::printf("%s\n", result == Qt::CopyAction ? "copy" : result == Qt::MoveAction ? "move" : "ignore");
        std::fflush(stdout);
        // The target asks for the dropped data after the drop; stay to hand it over.
        QTimer::singleShot(5000, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    Source source(urls);
    source.move(20, 20);
    source.show();
    return app.exec();
}
