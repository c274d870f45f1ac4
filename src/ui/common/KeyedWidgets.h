#pragma once

#include <QBoxLayout>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace tavelin {

// Keeps one child widget per key in a layout of their own, in the order of the items last synced:
// a new key gets a new widget, a key still present keeps its widget (updated in place, moved when
// the order changed), a key that is gone loses it. Hover, focus, an open menu and whatever else a
// widget holds survive a new reading. A repeated key keeps its first place.
template <class Key, class Widget>
class KeyedWidgets
{
public:
    using Make = std::function<Widget*(const Key& key)>;

    // `layout` holds these widgets and nothing else; `make` builds one for a key (the layout's
    // parent becomes its parent).
    KeyedWidgets(QBoxLayout* layout, Make make)
        : m_layout(layout)
        , m_make(std::move(make))
    {
    }

    // `keyOf(item)` gives an item's key; `update(widget, item)` draws the item into its widget.
    template <class Item, class KeyOf, class Update>
    void sync(const std::vector<Item>& items, KeyOf keyOf, Update update)
    {
        std::map<Key, QPointer<Widget>> kept;
        int index = 0;
        for (const Item& item : items) {
            const Key key = keyOf(item);
            if (kept.count(key))
                continue;
            Widget* widget = nullptr;
            bool made = false;
            if (const auto found = m_widgets.find(key); found != m_widgets.end() && found->second) {
                widget = found->second;
                m_widgets.erase(found);
            } else {
                widget = m_make(key);
                made = true;
            }
            if (m_layout->indexOf(widget) != index) {
                m_layout->removeWidget(widget);
                m_layout->insertWidget(index, widget);
            }
            // In a window on screen a new widget is shown now, not on the next loop turn as the
            // layout would show it: until then the layout gives it no room, and a frame or picture
            // taken before that turn shows it squeezed. A widget its maker hid stays hidden.
            const QWidget* parent = widget->parentWidget();
            if (made && parent && parent->isVisible()
                && !(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                widget->show();
            update(*widget, item);
            kept.emplace(key, widget);
            ++index;
        }
        for (const auto& [key, widget] : m_widgets)
            delete widget.data();
        m_widgets = std::move(kept);
    }

    // For keys that are the items themselves.
    void sync(const std::vector<Key>& keys)
    {
        sync(keys, [](const Key& key) { return key; }, [](Widget&, const Key&) {});
    }

    Widget* find(const Key& key) const
    {
        const auto found = m_widgets.find(key);
        return found != m_widgets.end() ? found->second.data() : nullptr;
    }
    std::size_t size() const { return m_widgets.size(); }
    QBoxLayout* layout() const { return m_layout; }

private:
    QBoxLayout* m_layout;
    Make m_make;
    std::map<Key, QPointer<Widget>> m_widgets;
};

} // namespace tavelin
