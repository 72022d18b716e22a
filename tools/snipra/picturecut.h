#pragma once

// Snipra's work without widgets: which files of a folder are pictures to cut, how a picture is
// halved, where the halves go, and the cutting run over a list of entries.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Cut directions as the direction box indexes them.
enum TCutDirection : int {
    cdVertical = 0, // "纵向": down the middle, left and right halves
    cdHorizontal = 1, // "横向": across, top and bottom halves
};

// JPEG quality of the halves: the range and start value of the quality box.
inline constexpr int kMinCutQuality = 50;
inline constexpr int kMaxCutQuality = 100;
inline constexpr int kDefaultCutQuality = 75;

// True for a file name whose extension (from its last "."), ASCII letters lower-cased, is
// ".gif", ".jpg" or ".png".
bool IsCutPictureName(const QString& fileName);

// The picture files directly inside folder (regular files and links to them; hidden ones too),
// in case-blind name order, ties broken by exact order so the list is the same on every run.
// Folders, sockets and devices are left out. Empty for a folder that does not exist.
QStringList ListCutPictures(const QString& folder);

// Case-blind name order of the picture list: true when a comes before b.
bool CutPictureNameLess(const QString& a, const QString& b);

// The two halves of a picture of size picture: the first (left or top) and the second (right or
// bottom), each W div 2 (or H div 2) wide (high). The middle column (row) of an odd size belongs
// to neither half. A picture one pixel wide (high) gives empty halves.
struct TCutHalves
{
    QRect first;
    QRect second;
};
TCutHalves CutHalves(QSize picture, int direction);

// The names of the two halves of the entry: its file title (its name up to the first ".") +
// "_a.jpg" and + "_b.jpg". The title is made one plain file-name component first (cut so that the
// names stay within the file system's limit); an entry without a title gives "_a.jpg", "_b.jpg".
struct TCutTargetNames
{
    QString first;
    QString second;
};
TCutTargetNames CutTargetNames(const QString& entryName);

// Decodes the picture file at path as a 32-bit image within the library's allocation limit,
// without applying any rotation stored in the file. False (picture null) for anything that is not
// a regular file holding a readable picture.
bool LoadCutPicture(const QString& path, QImage& picture);

// The picture at path decoded straight to the size PreviewRect gives for a box of size box (JPEG
// decodes at a reduced scale, so a large scan previews quickly), within the same limits as
// LoadCutPicture. False (picture null) when it cannot be read or the box is empty.
bool LoadPreviewPicture(const QString& path, QSize box, QImage& picture);

// The rectangle at the top left of a box of size box that shows a picture of size picture scaled
// to fit, keeping its aspect ratio: when the box is relatively wider than the picture the picture
// takes the box's height, else its width. Empty when either size is empty.
QRect PreviewRect(QSize box, QSize picture);

// One entry of the picture list.
struct TCutEntry
{
    QString name;
    bool checked = true;
};

struct TCutJob
{
    QString sourceFolder;
    QString targetFolder;
    std::vector<TCutEntry> entries;
    int direction = cdVertical;
    int quality = kDefaultCutQuality;
};

struct TCutResult
{
    enum Outcome {
        Done, // every checked entry was cut
        NoTargetFolder, // nothing was cut
        LoadFailed, // stopped at failedEntry: it could not be read as a picture
        SaveFailed, // stopped at failedEntry: a half could not be written
    };
    Outcome outcome = Done;
    int failedEntry = -1; // index in the job's entries
    int picturesCut = 0;
};

// Called before each checked entry with its 1-based position in the whole list (unchecked
// entries count) and its name.
using TCutProgress = std::function<void(int position, const QString& name)>;

// Cuts every checked entry of the job, in list order, into its two halves saved as JPEG in the
// target folder, replacing halves of the same name (regular files only, never through a link).
// Stops at the first picture that cannot be
// read or saved; halves already written stay. Holds one picture at a time.
TCutResult CutPictureList(const TCutJob& job, const TCutProgress& progress = {});
