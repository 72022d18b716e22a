// Writes the annotation pictures into the application folder given on the command line.
#include "commentpictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Exit code 2 means a wrong argument count, 1 means a folder or file that could not be made,
    // and 0 means every picture was saved.
    if (argc != 2) {
        std::fprintf(stderr, "usage: commentpainter APPFOLDER\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // The picture folder is created beneath the given root, and every file path below is resolved
    // against that same root.
    if (!root.mkpath(CommentPictureFolder())) {
        std::fprintf(stderr, "commentpainter: cannot create the folder in %s\n", argv[1]);
        return 1;
    }
    bool ok = PaintCommentLabel().save(root.filePath(CommentLabelFile()), "PNG");
    // ok gates each loop, so after the first failed save no further picture is painted or written.
    for (int n = 0; n < kLineTextureCount && ok; ++n)
        ok = PaintLineTexture(n).save(root.filePath(LineTextureFile(n)), "PNG");
    for (int kind = 0; kind < kCommentToolIconCount && ok; ++kind)
        ok = PaintCommentToolIcon(kind).save(root.filePath(CommentToolIconFile(kind)), "PNG");
    for (TCommentBarIcon icon :
        { TCommentBarIcon::OptionsShown, TCommentBarIcon::OptionsHidden, TCommentBarIcon::Page })
        ok = ok && PaintCommentBarIcon(icon).save(root.filePath(CommentBarIconFile(icon)), "PNG");
    if (!ok) {
        std::fprintf(stderr, "commentpainter: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
