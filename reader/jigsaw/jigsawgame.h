#pragma once

#include <QImage>

class QWidget;

// The reader's jigsaw: opens the game over the owner's window (its bounds, then maximised) and
// returns when the player closes it. shownSpreadPage is the picture of the spread as shown (null
// while no page has been turned to, which the game tells the player); cover is the book's cover
// drawn at the book's page size (LoadJigsawCover), null when it cannot be read. The game reads
// and changes the grid settings colnum, rownum and ShowThumbnail of TavioSet; saving them is
// the reader's, with its settings.
void ShowJigsawGame(QWidget* owner, const QImage& shownSpreadPage, const QImage& cover);
