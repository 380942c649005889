#pragma once
// The in-memory model of the configuration files' JSON dialect.
//
// Every value is a node (TJSONbase) with a name (the member name in an object, "ARR#<index>" in a
// list, empty for a root), a parent container and a kind. Lists (TJSONlist) and objects
// (TJSONobject) own their children. Objects keep a fixed 128-bucket name table; a name may occur
// twice, and lookups find the later member.
//
// Misuse of a node (asking a scalar for its children, an index outside a list, an empty member
// name) throws TJSONError with the dialect's own message; the parser and the configuration back end
// catch it, so no exception leaves the configuration library.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TJSONError : public std::runtime_error {
public:
    explicit TJSONError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

enum TJSONKind : int {
    jkNull = 0,
    jkBoolean = 1,
    jkInteger = 2,
    jkLongInteger = 3,
    jkFloat = 4,
    jkString = 5,
    jkList = 6,
    jkObject = 7,
};

class TJSONarray;
class TJSONlist;
class TJSONobject;

// Called for each element of a container in order: (key, node, stop). Setting stop ends the walk.
using TJSONEnumerator = std::function<void(const QString& key, class TJSONbase* node, bool& stop)>;

class TJSONbase {
public:
    TJSONbase() = default;
    virtual ~TJSONbase() = default;
    TJSONbase(const TJSONbase&) = delete;
    TJSONbase& operator=(const TJSONbase&) = delete;

    static std::unique_ptr<TJSONbase> MakeNull();
    static std::unique_ptr<TJSONbase> MakeBoolean(bool value);
    static std::unique_ptr<TJSONbase> MakeInteger(qint64 value);
    static std::unique_ptr<TJSONbase> MakeFloat(double value);
    static std::unique_ptr<TJSONbase> MakeString(const QString& value);
    // An integer as read from text: long integer (kind 3) when positive and beyond 32 bits.
    static std::unique_ptr<TJSONbase> MakeParsedInteger(qint64 value);

    TJSONKind Kind() const { return m_kind; }
    bool IsContainer() const { return m_kind == jkList || m_kind == jkObject; }
    const QString& Name() const { return m_name; }
    TJSONarray* Parent() const { return m_parent; }
    // Names from the outermost container down to this node, joined by "."; the dots left by unnamed
    // roots are dropped.
    QString Path() const;

    // The scalar value: invalid QVariant (null), bool, qint64, double or QString.
    virtual QVariant Value() const;
    // Sets a scalar node from a variant, choosing the kind from the variant's type.
    virtual void SetValue(const QVariant& value);

    virtual int Count() const;
    virtual TJSONbase* Item(int index) const;

    TJSONlist* AsList();
    TJSONobject* AsObject();

protected:
    friend class TJSONarray;
    friend class TJSONlist;
    friend class TJSONobject;
    QString m_name;
    TJSONarray* m_parent = nullptr;
    TJSONKind m_kind = jkNull;
    QVariant m_value;
};

// Common base of lists and objects: an ordered list of owned child nodes.
class TJSONarray : public TJSONbase {
public:
    QVariant Value() const override;
    void SetValue(const QVariant& value) override;
    int Count() const override { return static_cast<int>(m_items.size()); }
    // The child at `index`, or none when out of range.
    TJSONbase* Item(int index) const override;
    virtual void Clear();
    // Calls back with each element's key (its name, or its index in decimal for a list).
    void Enumerate(const TJSONEnumerator& callback) const;

protected:
    TJSONarray();
    TJSONbase* adopt(std::unique_ptr<TJSONbase> node, const QString& name);
    virtual QString keyOf(int index) const = 0;
    std::vector<std::unique_ptr<TJSONbase>> m_items;
};

class TJSONlist : public TJSONarray {
public:
    TJSONlist();
    // Replaces the element at `index` (the old one is freed).
    void SetItem(int index, std::unique_ptr<TJSONbase> node);
    TJSONbase* AddBoolean(bool value);
    TJSONbase* AddInteger(qint64 value);
    TJSONbase* AddFloat(double value);
    TJSONbase* AddString(const QString& value);
    // Appends the node (a null node when none is given); it is named "ARR#<index>".
    TJSONbase* Add(std::unique_ptr<TJSONbase> node);
    // Lists are indexed by number only.
    TJSONbase* Field(const QString& name) const;

protected:
    QString keyOf(int index) const override;
};

class TJSONobject : public TJSONarray {
public:
    static constexpr int kBuckets = 128;

    TJSONobject();
    // The member of that name (the later one when the name occurs twice), or none.
    TJSONbase* Field(const QString& name) const;
    // Replaces the member of an existing name (freeing the old node) or appends a new member.
    TJSONbase* Put(const QString& name, std::unique_ptr<TJSONbase> node);
    // These append without looking for an existing member.
    TJSONbase* AddBoolean(const QString& name, bool value);
    TJSONbase* AddInteger(const QString& name, qint64 value);
    TJSONbase* AddFloat(const QString& name, double value);
    TJSONbase* AddString(const QString& name, const QString& value);
    TJSONbase* Add(const QString& name, std::unique_ptr<TJSONbase> node);
    QString Name(int index) const;
    using TJSONbase::Name;
    void Clear() override;

protected:
    QString keyOf(int index) const override;

private:
    struct Entry {
        std::uint64_t hash;
        int index;
        QString name;
    };
    static std::uint64_t hashOf(const QString& name);
    int indexOf(const QString& name) const;

    QStringList m_names;
    std::array<std::vector<Entry>, kBuckets> m_buckets;
};
