#pragma once

// Making an annotation from a tool drag on the page, without the widgets: what a press at start
// and a release at release make with the current tool, or the message that says why nothing is
// made. The window runs the drag, shows the message and the callout text dialog, then calls
// MakePlannedAnnotation.

#include "annotationpage.h"
#include "commentcontrol.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

// The texts of a refused drag.
AnsiString TooSmallText(); // "不能插入批注，因为画出的尺寸太小。"
AnsiString MemoTooLowText(); // "不能插入批注，因为因为画出的尺寸太小。" (the word is doubled)
AnsiString NoRoomForCalloutText(); // "这里不能插入批注，因为高度不够。"

// What a tool drag makes: kind ckNone makes nothing (message says why, or is empty when the
// mouse did not move across).
struct TAnnotationPlan
{
    int kind = ckNone;
    QRect inner; // left, top, width, height as handed to the list's Add…
    QPoint anchor; // callout
    QPoint coPoint; // callout
    int stub = 0; // callout
    int rectWidth = 0; // callout
    int rectHeight = 0; // callout
    int texture = 0; // texture line
    std::vector<QPoint> points; // pencil
    AnsiString message;
};

struct TToolDrag
{
    int tool = ckNone;
    QPoint start;
    QPoint release; // clamped into the view by PlanAnnotation
    std::vector<QPoint> pencilPoints; // the stroke, start point first
    double zoom = 1.0;
    QSize viewSize;
    int toolbarHeight = 0; // the annotation tool strip at the top
    int scrollBarWidth = 0; // of the in-place editor; a text box leaves room for it
};

TAnnotationPlan PlanAnnotation(
    const TToolDrag& drag, const TCommentPresets& presets, const TCommentPictures& pictures);

// Adds the planned annotation to the page with the style of its tool's preset and text, paints it
// and selects it. A callout with autoWidth fits its box to the text first. Null for a plan that
// makes nothing, or when the page cannot be edited.
TCommentControl* MakePlannedAnnotation(
    TAnnotationPage& page, const TAnnotationPlan& plan, const AnsiString& text = {}, bool autoWidth = true);

// Widens or narrows a callout's box to hold its text as the box draws it (CalloutTextBoxWidth),
// keeping 10 px from the view's right edge; returns the measured width, or the shortened box width, or
// RectWidth for a callout without text. Sets Width and RectWidth.
double FitCalloutWidth(TCommentControl& callout, int viewWidth, double zoom);
