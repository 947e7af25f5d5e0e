/*
 * Runs a subset of XPath against an XmlStore and returns the ids of the elements found. Parser
 * turns the expression into a tree of Expr nodes by recursive descent; Evaluator then walks that
 * tree, carrying a set of nodes from step to step and calling itself for the predicates on each
 * candidate. kNoNode doubles as the document node above the root, which has no id of its own. What
 * the grammar does not cover ends in Unsupported, which raises a fault quoting the whole
 * expression.
 */
#include "xpath.h"

#include "fault.h"

#include <algorithm>
#include <cwchar>
#include <memory>

namespace {

enum class Axis { Child, Descendant, DescendantOrSelf, Self, Parent, Ancestor, AncestorOrSelf, Attribute };

// Declared ahead because the types contain each other: an Expr holds a Path, its Steps hold
// predicates, and those are Exprs again.
struct Expr;

struct Step
{
    // The default axis is the one a bare name uses, so ReadStep sets it only for other axes.
    Axis axis = Axis::Child;
    std::wstring name; // empty: any element ("*", or node() of "." and "..")
    std::vector<std::unique_ptr<Expr>> predicates;
};

struct Path
{
    bool absolute = false;
    std::vector<Step> steps;
};

enum class Kind { Path, Literal, Number, And, Or, Not, Equal, NotEqual, Union, Concat };

struct Expr
{
    // The kind decides which fields count: path for Path, text for Literal, number for Number, and
    // operands for the rest.
    Kind kind = Kind::Literal;
    Path path;
    std::wstring text;
    double number = 0;
    std::vector<std::unique_ptr<Expr>> operands;
};

// The parser relies on this not returning: after a failed check it carries on as if the check had
// held.
[[noreturn]] void Unsupported(const std::wstring& expression)
{
    Fault(E_INVALIDARG, L"XML operation selectNodes failed: the expression \"" + expression + L"\" is not supported");
}

class Parser
{
public:
    // Only a reference is kept, so the string must outlive the parser. The finished tree holds its
    // own copies of names and literals.
    explicit Parser(const std::wstring& text) : m_text(text) {}

    std::unique_ptr<Expr> Whole()
    {
        std::unique_ptr<Expr> expr = Or();
        Blanks();
        // Left-over text means the grammar stopped early. "contains(a, b)" is read as a path named
        // contains, stops at the bracket and is refused here.
        if (m_at != m_text.size()) Unsupported(m_text);
        return expr;
    }

private:
    void Blanks()
    {
        while (m_at < m_text.size() && iswspace(m_text[m_at])) ++m_at;
    }
    bool Take(const wchar_t* token)
    {
        // Blanks are skipped even when the token does not match, so a failed Take may still move
        // m_at, though only past white space.
        Blanks();
        const size_t length = wcslen(token);
        if (m_text.compare(m_at, length, token) != 0) return false;
        // A word is whole: "and" is not the start of "android".
        if (iswalpha(token[0]) && m_at + length < m_text.size() && IsNameChar(m_text[m_at + length])) return false;
        m_at += length;
        return true;
    }
    static bool IsNameChar(wchar_t c)
    {
        return iswalnum(c) || c == L'_' || c == L'-' || c == L'.' || c > 0x7F;
    }
    std::wstring Name()
    {
        Blanks();
        const size_t start = m_at;
        // A single colon belongs to a name, as in "ns:Item", but a double one ends it, so
        // "child::Item" stops after child and ReadStep can look for the axis mark.
        while (m_at < m_text.size() && (IsNameChar(m_text[m_at]) || (m_text[m_at] == L':' && m_text.compare(m_at, 2, L"::") != 0))) {
            ++m_at;
        }
        return m_text.substr(start, m_at - start);
    }

    std::unique_ptr<Expr> Binary(Kind kind, std::unique_ptr<Expr> left, std::unique_ptr<Expr> right)
    {
        auto expr = std::make_unique<Expr>();
        expr->kind = kind;
        expr->operands.push_back(std::move(left));
        expr->operands.push_back(std::move(right));
        return expr;
    }

    std::unique_ptr<Expr> Or()
    {
        // Each level calls the one that binds tighter: or, and, equality, union, primary. "a or b
        // and c" thus becomes a or (b and c). Looping instead of recursing groups equal operators
        // from the left.
        std::unique_ptr<Expr> left = And();
        while (Take(L"or")) left = Binary(Kind::Or, std::move(left), And());
        return left;
    }
    std::unique_ptr<Expr> And()
    {
        std::unique_ptr<Expr> left = Equality();
        while (Take(L"and")) left = Binary(Kind::And, std::move(left), Equality());
        return left;
    }
    std::unique_ptr<Expr> Equality()
    {
        std::unique_ptr<Expr> left = Union();
        for (;;) {
            if (Take(L"!=")) {
                left = Binary(Kind::NotEqual, std::move(left), Union());
            } else if (Take(L"=")) {
                left = Binary(Kind::Equal, std::move(left), Union());
            } else {
                return left;
            }
        }
    }
    std::unique_ptr<Expr> Union()
    {
        std::unique_ptr<Expr> left = Primary();
        while (Take(L"|")) left = Binary(Kind::Union, std::move(left), Primary());
        return left;
    }

    std::unique_ptr<Expr> Primary()
    {
        Blanks();
        if (m_at >= m_text.size()) Unsupported(m_text);
        auto expr = std::make_unique<Expr>();
        const wchar_t c = m_text[m_at];
        if (c == L'\'' || c == L'"') {
            // The literal runs to the next quote of the same kind. There is no escape, so a text
            // holding both kinds has to be put together with concat.
            const size_t close = m_text.find(c, m_at + 1);
            if (close == std::wstring::npos) Unsupported(m_text);
            expr->kind = Kind::Literal;
            expr->text = m_text.substr(m_at + 1, close - m_at - 1);
            m_at = close + 1;
            return expr;
        }
        if (iswdigit(c)) {
            const size_t start = m_at;
            while (m_at < m_text.size() && (iswdigit(m_text[m_at]) || m_text[m_at] == L'.')) ++m_at;
            expr->kind = Kind::Number;
            expr->number = wcstod(m_text.substr(start, m_at - start).c_str(), nullptr);
            return expr;
        }
        if (c == L'(') {
            ++m_at;
            std::unique_ptr<Expr> inner = Or();
            if (!Take(L")")) Unsupported(m_text);
            return inner;
        }
        for (const auto& [name, kind] : {std::make_pair(L"not", Kind::Not), std::make_pair(L"concat", Kind::Concat)}) {
            // An element may itself be called not or concat. Without the opening bracket the
            // position goes back, and the word is read as a path below.
            const size_t save = m_at;
            if (Take(name) && Take(L"(")) {
                expr->kind = kind;
                do {
                    expr->operands.push_back(Or());
                } while (Take(L","));
                // concat takes one or more operands, not exactly one.
                if (!Take(L")") || (kind == Kind::Not && expr->operands.size() != 1)) Unsupported(m_text);
                return expr;
            }
            m_at = save;
        }
        expr->kind = Kind::Path;
        expr->path = LocationPath();
        return expr;
    }

    Path LocationPath()
    {
        Path path;
        Blanks();
        if (m_text.compare(m_at, 2, L"//") == 0) {
            path.absolute = true;
            m_at += 2;
            // The double slash is short for a descendant-or-self step, so "//Item" becomes two
            // steps: any node, then its child Item.
            path.steps.push_back(AnyDescendantOrSelf());
        } else if (m_at < m_text.size() && m_text[m_at] == L'/') {
            path.absolute = true;
            ++m_at;
            Blanks();
            // This tells "/" alone from "/Root". A dot counts as a name character, so "/." goes on
            // to the steps too.
            if (m_at >= m_text.size() || !(IsNameChar(m_text[m_at]) || m_text[m_at] == L'*' || m_text[m_at] == L'@')) {
                return path; // "/" alone: the document
            }
        }
        for (;;) {
            path.steps.push_back(ReadStep());
            Blanks();
            if (m_text.compare(m_at, 2, L"//") == 0) {
                m_at += 2;
                path.steps.push_back(AnyDescendantOrSelf());
            } else if (m_at < m_text.size() && m_text[m_at] == L'/') {
                ++m_at;
            } else {
                return path;
            }
        }
    }

    static Step AnyDescendantOrSelf()
    {
        Step step;
        step.axis = Axis::DescendantOrSelf;
        return step;
    }

    Step ReadStep()
    {
        Step step;
        Blanks();
        // Two dots must be tried before one, or ".." would be taken as "." with a stray dot after
        // it. Both forms return without reading predicates, so "..[1]" is refused as left-over
        // text.
        if (m_text.compare(m_at, 2, L"..") == 0) {
            m_at += 2;
            step.axis = Axis::Parent;
            return step;
        }
        if (m_at < m_text.size() && m_text[m_at] == L'.') {
            ++m_at;
            step.axis = Axis::Self;
            return step;
        }
        if (m_at < m_text.size() && m_text[m_at] == L'@') {
            ++m_at;
            step.axis = Axis::Attribute;
        } else {
            // Whether a word is an axis or an element name shows only from what follows it.
            // Without "::" the word is given back and read again as the name.
            const size_t save = m_at;
            const std::wstring axis = Name();
            if (!axis.empty() && Take(L"::")) {
                static const std::pair<const wchar_t*, Axis> kAxes[] = {
                    {L"child", Axis::Child}, {L"descendant", Axis::Descendant},
                    {L"descendant-or-self", Axis::DescendantOrSelf}, {L"self", Axis::Self}, {L"parent", Axis::Parent},
                    {L"ancestor", Axis::Ancestor}, {L"ancestor-or-self", Axis::AncestorOrSelf},
                    {L"attribute", Axis::Attribute}};
                bool known = false;
                for (const auto& [text, value] : kAxes) {
                    if (axis == text) {
                        step.axis = value;
                        known = true;
                    }
                }
                if (!known) Unsupported(m_text);
            } else {
                m_at = save;
            }
        }
        Blanks();
        if (m_at < m_text.size() && m_text[m_at] == L'*') {
            ++m_at;
        } else {
            step.name = Name();
            if (step.name.empty()) Unsupported(m_text);
            // node() clears the name, which makes it match any element, as "*" does. Without the
            // bracket, node stays an ordinary element name.
            if (step.name == L"node" && Take(L"(")) {
                if (!Take(L")")) Unsupported(m_text);
                step.name.clear();
            }
        }
        while (Take(L"[")) {
            // A predicate is a full expression, so paths and further predicates can nest inside
            // it.
            step.predicates.push_back(Or());
            if (!Take(L"]")) Unsupported(m_text);
        }
        return step;
    }

    const std::wstring& m_text;
    size_t m_at = 0;
};

// A value: elements, attribute texts (UTF-8), a text, a number or a truth.
struct Value
{
    // Attribute values have no node id, so they travel as Texts and no step can go on from them.
    // Truth is the default type, which lets the boolean cases of Evaluate set only the truth
    // field.
    enum { Nodes, Texts, Text, Number, Truth } type = Truth;
    std::vector<uint32_t> nodes;
    std::vector<std::string> texts;
    std::string text;
    double number = 0;
    bool truth = false;
};

class Evaluator
{
public:
    Evaluator(const XmlStore& store, const std::wstring& expression) : m_store(store), m_expression(expression) {}

    // The context is the node that relative paths start from, or kNoNode for the document.
    // Position is its place, counted from 1, among the candidates of the step being filtered.
    Value Evaluate(const Expr& expr, uint32_t context, size_t position, size_t size)
    {
        Value value;
        switch (expr.kind) {
        case Kind::Literal:
            value.type = Value::Text;
            value.text = Utf8(expr.text);
            return value;
        case Kind::Number:
            value.type = Value::Number;
            value.number = expr.number;
            return value;
        case Kind::Path:
            return RunPath(expr.path, context);
        case Kind::Concat:
            value.type = Value::Text;
            for (const auto& operand : expr.operands) value.text += AsText(Evaluate(*operand, context, position, size));
            return value;
        case Kind::Not:
            value.truth = !AsTruth(Evaluate(*expr.operands[0], context, position, size));
            return value;
        case Kind::And:
            // The right side is evaluated only if the left does not settle the result; the same
            // holds for or.
            value.truth = AsTruth(Evaluate(*expr.operands[0], context, position, size)) &&
                          AsTruth(Evaluate(*expr.operands[1], context, position, size));
            return value;
        case Kind::Or:
            value.truth = AsTruth(Evaluate(*expr.operands[0], context, position, size)) ||
                          AsTruth(Evaluate(*expr.operands[1], context, position, size));
            return value;
        case Kind::Equal:
        case Kind::NotEqual:
            value.truth = Compare(Evaluate(*expr.operands[0], context, position, size),
                                  Evaluate(*expr.operands[1], context, position, size), expr.kind == Kind::Equal);
            return value;
        case Kind::Union: {
            Value left = Evaluate(*expr.operands[0], context, position, size);
            Value right = Evaluate(*expr.operands[1], context, position, size);
            // Merging needs ids that can be sorted, so a union with attribute values or texts,
            // such as "@a | @b", is refused.
            if (left.type != Value::Nodes || right.type != Value::Nodes) Unsupported(m_expression);
            left.nodes.insert(left.nodes.end(), right.nodes.begin(), right.nodes.end());
            InDocumentOrder(left.nodes);
            return left;
        }
        }
        return value;
    }

    void InDocumentOrder(std::vector<uint32_t>& nodes)
    {
        // Sorting brings equal ids together, which std::unique needs to drop them. kNoNode must
        // not be in the list: OrderOf would use it as an index.
        std::sort(nodes.begin(), nodes.end(), [this](uint32_t a, uint32_t b) { return m_store.OrderOf(a) < m_store.OrderOf(b); });
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    }

private:
    // The XPath string value of an element: all the text inside it.
    std::string StringOf(uint32_t element) const
    {
        return m_store.TextInside(element);
    }

    std::vector<std::string> TextsOf(const Value& value) const
    {
        std::vector<std::string> texts;
        if (value.type == Value::Nodes) {
            for (const uint32_t node : value.nodes) texts.push_back(StringOf(node));
        } else if (value.type == Value::Texts) {
            texts = value.texts;
        } else {
            texts.push_back(AsText(value));
        }
        return texts;
    }

    std::string AsText(const Value& value) const
    {
        switch (value.type) {
        // A list turned into a text gives just its first entry, or an empty text if it has none.
        case Value::Nodes: return value.nodes.empty() ? std::string() : StringOf(value.nodes.front());
        case Value::Texts: return value.texts.empty() ? std::string() : value.texts.front();
        case Value::Text: return value.text;
        case Value::Number: {
            wchar_t text[64];
            // %g leaves out trailing zeros, so 2 becomes "2" and not "2.000000".
            swprintf(text, 64, L"%g", value.number);
            return Utf8(text);
        }
        case Value::Truth: return value.truth ? "true" : "false";
        }
        return std::string();
    }

    static bool AsTruth(const Value& value)
    {
        switch (value.type) {
        case Value::Nodes: return !value.nodes.empty();
        case Value::Texts: return !value.texts.empty();
        // A text is true when it is not empty, so the literal 'false' counts as true, whereas the
        // number 0 is false.
        case Value::Text: return !value.text.empty();
        case Value::Number: return value.number != 0;
        case Value::Truth: return value.truth;
        }
        return false;
    }

    bool Compare(const Value& left, const Value& right, bool equal) const
    {
        // If one side is a truth value, the other is reduced to one as well, so a list then counts
        // by whether it is empty, not by its texts.
        if (left.type == Value::Truth || right.type == Value::Truth) {
            return (AsTruth(left) == AsTruth(right)) == equal;
        }
        const bool numeric = left.type == Value::Number || right.type == Value::Number;
        // One fitting pair is enough. With values a and b, both = 'a' and != 'a' hold; with no
        // values neither does. So @x != '1' is false for an element without x, while not(@x = '1')
        // is true.
        for (const std::string& a : TextsOf(left)) {
            for (const std::string& b : TextsOf(right)) {
                // As soon as one side is a number, both are compared as numbers: '1.0' equals 1
                // but not the text '1'.
                const bool same = numeric ? wcstod(Utf16(a).c_str(), nullptr) == wcstod(Utf16(b).c_str(), nullptr) : a == b;
                if (same == equal) return true;
            }
        }
        return false;
    }

    bool Matches(uint32_t node, const Step& step, uint32_t name) const
    {
        if (!m_store.IsElement(node)) return false;
        // The wildcard is known by the empty step name, not by id 0, because 0 is also Find's
        // answer for a name the store has never seen.
        return step.name.empty() || m_store.Node(node).name == name;
    }

    void Collect(uint32_t context, const Step& step, uint32_t name, std::vector<uint32_t>& out) const
    {
        switch (step.axis) {
        case Axis::Self:
            if (context != kNoNode && Matches(context, step, name)) out.push_back(context);
            return;
        case Axis::Parent: {
            const uint32_t parent = context == kNoNode ? kNoNode : m_store.Node(context).parent;
            if (parent != kNoNode && Matches(parent, step, name)) out.push_back(parent);
            return;
        }
        case Axis::Ancestor:
        case Axis::AncestorOrSelf: {
            std::vector<uint32_t> chain;
            uint32_t at = context == kNoNode ? kNoNode : (step.axis == Axis::Ancestor ? m_store.Node(context).parent : context);
            for (; at != kNoNode; at = m_store.Node(at).parent) {
                if (Matches(at, step, name)) chain.push_back(at);
            }
            // The chain was gathered from the inside out. Reversing it puts the outermost ancestor
            // first, which is document order; RunPath does not sort when it starts from a single
            // node.
            out.insert(out.end(), chain.rbegin(), chain.rend());
            return;
        }
        case Axis::Child:
            if (context == kNoNode) { // the document's child: the root
                if (m_store.Root() != kNoNode && Matches(m_store.Root(), step, name)) out.push_back(m_store.Root());
                return;
            }
            for (uint32_t child = m_store.Node(context).first; child != kNoNode; child = m_store.Node(child).next) {
                if (Matches(child, step, name)) out.push_back(child);
            }
            return;
        case Axis::Descendant:
        case Axis::DescendantOrSelf: {
            if (step.axis == Axis::DescendantOrSelf && context != kNoNode && Matches(context, step, name)) out.push_back(context);
            uint32_t at = context == kNoNode ? m_store.Root() : m_store.Node(context).first;
            // With kNoNode as context the walk covers the whole document; otherwise it ends once
            // it has climbed back to the context element.
            for (; at != kNoNode; at = m_store.NextInside(context, at)) {
                if (Matches(at, step, name)) out.push_back(at);
            }
            return;
        }
        case Axis::Attribute:
            return;
        }
    }

    bool Keep(uint32_t node, const Step& step, size_t position, size_t size)
    {
        for (const auto& predicate : step.predicates) {
            const Value value = Evaluate(*predicate, node, position, size);
            // A number is compared with the position, so [2] keeps the second candidate. Anything
            // else is tested as a truth, so [@id] keeps the elements that have that attribute.
            if (value.type == Value::Number ? value.number != static_cast<double>(position) : !AsTruth(value)) return false;
        }
        return true;
    }

    Value RunPath(const Path& path, uint32_t context)
    {
        Value value;
        value.type = Value::Nodes;
        // kNoNode stands for the document node, the parent of the root.
        std::vector<uint32_t> current{path.absolute ? kNoNode : context};
        bool nested = false; // whether `current` may hold an element and its descendant
        for (size_t s = 0; s < path.steps.size(); ++s) {
            const Step& step = path.steps[s];
            if (step.axis == Axis::Attribute) {
                // Attribute values are not nodes, so an attribute step has to be the last one, and
                // the path returns its Texts from here.
                if (s + 1 != path.steps.size()) Unsupported(m_expression);
                value.type = Value::Texts;
                const uint32_t name = m_store.Find(step.name);
                for (const uint32_t node : current) {
                    if (node == kNoNode) continue;
                    if (step.name.empty()) {
                        for (uint32_t i = 0; i < m_store.AttributeCount(node); ++i) {
                            value.texts.emplace_back(m_store.Value(m_store.AttributeAt(node, i)));
                        }
                    } else if (const StoreAttribute* attribute = m_store.FindAttribute(node, name)) {
                        value.texts.emplace_back(m_store.Value(*attribute));
                    }
                }
                return value;
            }
            // "." and ".." of the document node, and node() of any step, stand for elements here.
            const uint32_t name = step.name.empty() ? 0 : m_store.Find(step.name);
            // Stopping here also keeps id 0, which is the name of plain text nodes, from being
            // used in a match.
            if (!step.name.empty() && name == 0) return value; // a name no element has
            std::vector<uint32_t> next;
            for (const uint32_t node : current) {
                if (node == kNoNode && step.axis == Axis::Self && step.name.empty() && step.predicates.empty()) {
                    // "." on the document must leave it in place: with context kNoNode, "./Root"
                    // keeps kNoNode here, and the next step then finds the root as its child.
                    next.push_back(kNoNode);
                    continue;
                }
                std::vector<uint32_t> found;
                Collect(node, step, name, found);
                if (node == kNoNode && step.axis == Axis::DescendantOrSelf && step.name.empty()) {
                    // Without this, "//Root" would miss the root element, which is a child of
                    // nothing but the document.
                    found.insert(found.begin(), kNoNode); // "//": the document itself too
                }
                // Positions start again for each context node. "//Item[1]" therefore yields the
                // first Item under each parent, not the first in the document.
                const size_t size = found.size();
                size_t position = 0;
                for (const uint32_t candidate : found) {
                    ++position;
                    if (candidate == kNoNode || Keep(candidate, step, position, size)) next.push_back(candidate);
                }
            }
            // Say B holds an inner B and then D, and the inner B holds C. A child step from both B
            // elements finds inner B, D, C, while document order is inner B, C, D. "//B//C" would
            // find C twice, once from each B.
            const bool descending = step.axis == Axis::Descendant || step.axis == Axis::DescendantOrSelf ||
                                    step.axis == Axis::Ancestor || step.axis == Axis::AncestorOrSelf;
            // Steps from several elements, one inside another, may find an
            // element twice or out of document order.
            if ((nested || descending) && current.size() > 1 && next.size() > 1) {
                const bool hasDocument = !next.empty() && std::find(next.begin(), next.end(), kNoNode) != next.end();
                // The document node has no position, so it is taken out for the sort and put back
                // in front, where it precedes every element.
                next.erase(std::remove(next.begin(), next.end(), kNoNode), next.end());
                InDocumentOrder(next);
                if (hasDocument) next.insert(next.begin(), kNoNode);
            }
            // Once set, this stays set: children of nested elements can be nested as well.
            nested = nested || descending;
            current = std::move(next);
        }
        for (const uint32_t node : current) {
            // The document is not an element, so "/" alone selects nothing.
            if (node != kNoNode) value.nodes.push_back(node);
        }
        return value;
    }

    const XmlStore& m_store;
    const std::wstring& m_expression;
};

} // namespace

std::vector<uint32_t> SelectElements(const XmlStore& store, uint32_t context, const std::wstring& expression)
{
    std::unique_ptr<Expr> expr = Parser(expression).Whole();
    Evaluator evaluator(store, expression);
    // The outermost expression has no list around it, so the context counts as the first of one.
    Value value = evaluator.Evaluate(*expr, context, 1, 1);
    // An expression such as "@id" or "1" parses and evaluates but yields no elements, so it is
    // refused only at this point.
    if (value.type != Value::Nodes) Unsupported(expression);
    // Returning a member of a local does not move by itself; without std::move the list would be
    // copied.
    return std::move(value.nodes);
}
