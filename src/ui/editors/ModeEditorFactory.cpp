/*
 * Hands out the two embedded editors through replaceable function pointers, with a placeholder
 * widget standing in while a pointer is null. The setters store a pointer that the make functions
 * read at each call, so a maker set later affects the next editor made and leaves existing widgets
 * alone.
 */
#include "ui/editors/ModeEditorFactory.h"

#include "ui/common/CardBackground.h"
#include "ui/style/Theme.h"

#include <QBoxLayout>
#include <QLabel>

namespace tavelin {

namespace {

// Plain shared state without locking, so setting and making belong on the same thread.
CurveEditorMaker curveMaker = nullptr;
ProfileEditorMaker profileMaker = nullptr;

// A surface with one line of text where the real editor will be.
template <class Base, class Input> class Placeholder final : public Base
{
public:
    Placeholder(const char* objectName, const QString& text, QWidget* parent)
        : Base(parent)
    {
        // Base is a template parameter, so its members are found only through this-> or a
        // qualified name.
        this->setObjectName(QString::fromLatin1(objectName));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto* surface = new InsetSurface(14, 10, this);
        surface->setMinimumHeight(160);
        // The equal stretches above and below the label keep it vertically centred in the surface.
        surface->contentLayout()->addStretch(1);
        QLabel* label = makeStyledLabel("placeholderText", text, theme::TextStyle::callout, Tint::secondary, surface);
        label->setAlignment(Qt::AlignCenter);
        surface->contentLayout()->addWidget(label);
        surface->contentLayout()->addStretch(1);
        column->addWidget(surface);
    }
    // The base declares this pure virtual, so it needs a body; the text is fixed and the input is
    // ignored.
    void render(const Input&) override {}
};

} // namespace

void setCurveEditorMaker(CurveEditorMaker maker)
{
    curveMaker = maker;
}

void setProfileEditorMaker(ProfileEditorMaker maker)
{
    profileMaker = maker;
}

EmbeddedCurveEditor* makeCurveEditor(ControllerBridge& bridge, QWidget* parent)
{
    if (curveMaker)
        return curveMaker(bridge, parent);
    return new Placeholder<EmbeddedCurveEditor, CurveEditorInput>("curveEditorPlaceholder",
                                                                  QStringLiteral("The curve editor is not available."),
                                                                  parent);
}

EmbeddedProfileEditor* makeProfileEditor(ControllerBridge& bridge, QWidget* parent)
{
    if (profileMaker)
        return profileMaker(bridge, parent);
    return new Placeholder<EmbeddedProfileEditor, ProfileEditorInput>(
        "profileEditorPlaceholder", QStringLiteral("The profile editor is not available."), parent);
}

} // namespace tavelin
