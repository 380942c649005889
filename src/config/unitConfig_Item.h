#pragma once
// The configuration item tree. Each item is a QObject whose Qt properties (Q_PROPERTY, Q_ENUM) are
// its settings; items nest by name and the dotted chain of names from the root is the item's path
// (Configuration.Main.DictView). A new setting is a new property, nothing more: the file writer
// and reader find it through the meta-object.
//
// Items own their children (not through QObject parenthood): a child created with a parent is
// appended at once; destroying an item destroys its children, the last one first.
#include "unitConfig_Place.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <vector>

class TConfigItem : public QObject {
    Q_OBJECT
public:
    // Item kinds: a plain item, a list of values, a list of structures.
    static constexpr int kPlain = 0;
    static constexpr int kValueList = 1;
    static constexpr int kStructList = 2;

    explicit TConfigItem(const QString& name, TConfigItem* parent = nullptr);
    ~TConfigItem() override;

    const QString& Name() const { return m_name; }
    TConfigItem* ParentItem() const { return m_parent; }
    virtual int ItemKind() const { return kPlain; }

    // Names from the root down to this item, joined by ".".
    QString Path() const;
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    // The child at `index`, or none when the index is outside the children.
    TConfigItem* Child(int index) const;
    // The first child of that name, compared without regard to case; none when absent.
    TConfigItem* ChildNamed(const QString& name) const;

private:
    QString m_name;
    TConfigItem* m_parent = nullptr;
    std::vector<TConfigItem*> m_children;
};

// A list of scalar values (integers, Booleans, strings).
class TConfigList : public TConfigItem {
    Q_OBJECT
public:
    using TConfigItem::TConfigItem;
    int ItemKind() const override { return kValueList; }

    virtual int Count() const { return static_cast<int>(m_values.size()); }
    virtual void AddValue(const QVariant& value) { m_values.append(value); }
    virtual QVariant Value(int index) const { return m_values.value(index); }
    virtual void Clear() { m_values.clear(); }

protected:
    QVariantList m_values;
};

// A list of structured elements, each a child item named "ARR#<n>".
class TConfigStruct : public TConfigItem {
    Q_OBJECT
public:
    using TConfigItem::TConfigItem;
    int ItemKind() const override { return kStructList; }

    // The element at `index` when 0 <= index < count; otherwise a new element appended at the end
    // (whatever the index).
    TConfigItem* Element(int index);

protected:
    // Makes one element; the base makes a plain item.
    virtual TConfigItem* CreateElement(const QString& name);
};

// The settings of one column of a grid or tree.
class TConfigItemColumn : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
public:
    using TConfigItem::TConfigItem;
    int Tag() const { return m_tag; }
    void SetTag(int v) { m_tag = v; }
    int Width() const { return m_width; }
    void SetWidth(int v) { m_width = v; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }

private:
    int m_tag = 0;
    int m_width = 0;
    bool m_visible = true;
};

class TConfigItemColumnsList : public TConfigStruct {
    Q_OBJECT
public:
    using TConfigStruct::TConfigStruct;
    TConfigItemColumn* Column(int index) { return static_cast<TConfigItemColumn*>(Element(index)); }

protected:
    TConfigItem* CreateElement(const QString& name) override;
};

// Remembers a window's placement; published as `Place`, 80 hexadecimal digits.
class TConfigItem_FormPlace : public TConfigItem {
    Q_OBJECT
    Q_PROPERTY(QString Place READ Place WRITE SetPlace)
public:
    explicit TConfigItem_FormPlace(const QString& name, TConfigItem* parent = nullptr);

    QString Place() const { return m_placement.ToText(); }
    // Takes the text when it is a valid placement; otherwise the record stays as it was.
    void SetPlace(const QString& text);

    bool IsValid() const { return m_valid; }
    const TWindowPlacement& Placement() const { return m_placement; }
    // Back to the state after creation: not valid, hidden, everything zero.
    void ClearPlacement();

    // What applying gives a window whose placement is now `current`: without a valid record, the
    // initial placement (maximised for a sizeable main window, else centred on `screen`), which is
    // then kept as valid; with a valid record whose normal rectangle has left < right, the record.
    // None when a valid record has an empty normal rectangle (the window stays as it is).
    std::optional<TWindowPlacement> Prepare(const TWindowPlacement& current, bool mainSizeable, const QRect& screen);
    // Keeps a window's current placement.
    void Store(const TWindowPlacement& current);

private:
    TWindowPlacement m_placement;
    bool m_valid = false;
};
