/*
 * Turns C++ source text into a list of stored variables and lambda captures by matching text,
 * without parsing the language. ScanStoredDeclarations walks the folders and hands each file, once
 * Stripped has blanked it, to a Reader. Reader::Read passes over the characters once, keeps a
 * stack of the open braces with the kind of scope each one opened, and gathers the text between
 * ';', '{' and '}' as one statement. ScopeOf classifies a brace, Statement judges what a ';'
 * ended, and Captures takes lambda lists as they are met. The Readers of a scan append to one
 * shared vector.
 */
#include "SourceScan.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>

namespace KavoTest
{

namespace
{

namespace fs = boost::filesystem;

// The text with comments and literals replaced by blanks ("" for a literal) and preprocessor
// lines blanked; every newline stays, so offsets keep their line numbers.
std::string Stripped(const std::string& source)
{
    std::string out;
    out.reserve(source.size());
    const std::size_t n = source.size();
    bool lineStart = true;
    for (std::size_t i = 0; i < n;)
    {
        const char c = source[i];
        if (lineStart && c == '#')
        {
            // A directive, with its continuation lines.
            while (i < n && source[i] != '\n')
            {
                // The backslash carries the directive on to the next line, so that line is dropped
                // too while its newline is kept.
                if (source[i] == '\\' && i + 1 < n && source[i + 1] == '\n')
                {
                    out += '\n';
                    i += 2;
                    continue;
                }
                ++i;
            }
            continue;
        }
        if (c == '/' && i + 1 < n && source[i + 1] == '/')
        {
            while (i < n && source[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && source[i + 1] == '*')
        {
            const std::size_t end = source.find("*/", i + 2);
            // An unclosed comment runs to the end of the text.
            const std::size_t stop = end == std::string::npos ? n : end + 2;
            out.append(std::count(source.begin() + i, source.begin() + stop, '\n'), '\n');
            i = stop;
            continue;
        }
        if (c == 'R' && i + 1 < n && source[i + 1] == '"' && (i == 0 || !std::isalnum(static_cast<unsigned char>(source[i - 1]))))
        {
            // The closing mark is built from the delimiter: for R"x(a)x" the part between the
            // quote and the '(' is x, so the search is for )x" and a bare )" inside the literal
            // does not end it.
            const std::size_t open = source.find('(', i + 2);
            const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = source.find(close, open);
            const std::size_t stop = end == std::string::npos ? n : end + close.size();
            out += "\"\"";
            out.append(std::count(source.begin() + i, source.begin() + stop, '\n'), '\n');
            i = stop;
            continue;
        }
        // A ' after a hex digit is a digit separator, as in 1'000, and is copied like other
        // characters. Read as a literal, it would swallow the code up to the next quote.
        if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(source[i - 1])))))
        {
            std::size_t j = i + 1;
            // A backslash takes the next character with it, so an escaped quote does not close the
            // literal.
            while (j < n && source[j] != c && source[j] != '\n')
                j += source[j] == '\\' ? 2 : 1;
            out += "\"\"";
            i = j + 1;
            continue;
        }
        // Stays true through leading blanks, so an indented # still opens a directive, but a #
        // after other code does not.
        lineStart = c == '\n' || (lineStart && std::isspace(static_cast<unsigned char>(c)));
        out += c;
        ++i;
    }
    return out;
}

// A blank is written only once another visible character follows, which trims both ends: "  int \n
// x " gives "int x".
std::string Squeezed(const std::string& text)
{
    std::string out;
    bool space = false;
    for (char c : text)
    {
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// The text without what stands inside <...> and (...): the declarator's own shape.
std::string Outline(const std::string& text)
{
    // Parentheses outside <...> stay, and the callers take one as the sign of a function:
    // "std::function<void(int)> f" becomes "std::function f", while "void f(int)" keeps its '('.
    std::string out;
    int angles = 0;
    for (char c : text)
    {
        if (c == '<')
            ++angles;
        else if (c == '>' && angles > 0)
            --angles;
        else if (angles == 0)
            out += c;
    }
    return out;
}

// A statement that declares a variable (not a function, a type or a name).
bool IsVariableDeclaration(const std::string& statement)
{
    static const std::regex notVariables(
        R"(^(using|typedef|friend|static_assert|template|enum|class|struct|union|namespace|return|goto|break|continue|case|default)\b)");
    if (statement.empty() || std::regex_search(statement, notVariables))
        return false;
    const std::string outline = Outline(statement);
    const std::size_t end = outline.find_first_of("={");
    // Only the part before the initialiser counts, so the call in "int x = f(1)" does not turn the
    // variable into a function. The blank stands between type and name; a lone word is no
    // declaration.
    const std::string declarator = outline.substr(0, end);
    return declarator.find('(') == std::string::npos && declarator.find(' ') != std::string::npos;
}

// What a '{' opened. Namespace also stands for file level and extern "C" blocks. Other is the
// rest, such as function bodies and enums, where Statement keeps just static and thread_local
// variables.
enum class Scope
{
    Namespace,
    Class,
    Other
};

// Reads one file. The text must come from Stripped, since a brace or ';' left in a literal or
// comment would upset the scope stack. ScanStoredDeclarations fills the members by position, so
// their order matters.
struct Reader
{
    std::string file;
    std::string text;
    std::vector<StoredDeclaration>& found;

    int LineAt(std::size_t offset) const
    {
        return 1 + int(std::count(text.begin(), text.begin() + offset, '\n'));
    }

    // Appends, so the new entry is found.back() until the next Add. Captures relies on that to
    // fill in capturedDeclaration.
    void Add(StoredDeclaration::Kind kind, std::size_t at, const std::string& owner, const std::string& declaration)
    {
        StoredDeclaration entry;
        entry.kind = kind;
        entry.file = file;
        entry.line = LineAt(at);
        entry.owner = owner;
        entry.text = declaration;
        found.push_back(entry);
    }

    static Scope ScopeOf(const std::string& head)
    {
        // An extern "C" head arrives as extern "" because Stripped has emptied the literal.
        static const std::regex namespaceHead(R"(^(inline\s+)?namespace\b|^extern\s*""$)");
        static const std::regex classHead(R"(\b(class|struct|union)\b)");
        static const std::regex enumHead(R"(\benum\b)");
        if (std::regex_search(head, namespaceHead))
            return Scope::Namespace;
        // The word class alone is not enough: "template <class T> void f()" has a '(' outside the
        // angles, "enum class E" is an enum and "struct P p =" is an initialiser, so all three
        // give Other.
        const std::string outline = Outline(head);
        if (std::regex_search(head, classHead) && outline.find('(') == std::string::npos &&
            !std::regex_search(head, enumHead) && outline.find('=') == std::string::npos)
            return Scope::Class;
        return Scope::Other;
    }

    // Keeps the last match because template parameters come first: "template <class T> struct Box"
    // matches T, then Box. An unnamed struct gives an empty string.
    static std::string ClassName(const std::string& head)
    {
        static const std::regex name(R"(\b(?:class|struct|union)\s+([A-Za-z_]\w*))");
        std::string last;
        for (std::sregex_iterator match(head.begin(), head.end(), name), end; match != end; ++match)
            last = (*match)[1];
        return last;
    }

    void Statement(Scope scope, const std::string& owner, const std::string& raw, std::size_t at)
    {
        // An access label has no ';' of its own, so it still stands before the next member:
        // "private: int x" must become "int x".
        static const std::regex access(R"(\b(public|private|protected)\s*:)");
        const std::string statement = Squeezed(std::regex_replace(raw, access, " "));
        if (!IsVariableDeclaration(statement))
            return;
        if (scope == Scope::Class)
            Add(StoredDeclaration::Kind::Member, at, owner, statement);
        else if (scope == Scope::Namespace)
            Add(StoredDeclaration::Kind::Global, at, owner, statement);
        else if (statement.compare(0, 7, "static ") == 0 || statement.compare(0, 13, "thread_local ") == 0)
            Add(StoredDeclaration::Kind::StaticLocal, at, owner, statement);
    }

    // Where a lambda's capture list opens: a '[' after an operator or an opening, whose ']' is
    // followed by a parameter list, a body, "mutable" or "->".
    bool IsCaptureList(std::size_t open, std::size_t close) const
    {
        std::size_t before = open;
        while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1])))
            --before;
        if (before > 0)
        {
            const char p = text[before - 1];
            // A word, ')' or ']' before the '[' makes it a subscript or an array, as in items[i];
            // return is the one word accepted before a lambda. A '[' before it marks the second
            // half of an attribute.
            const bool word = std::isalnum(static_cast<unsigned char>(p)) || p == '_';
            const bool returned = before >= 6 && text.compare(before - 6, 6, "return") == 0;
            if ((word && !returned) || p == ']' || p == ')' || p == '[')
                return false;
        }
        std::size_t after = close + 1;
        while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after])))
            ++after;
        return after < text.size() && (text[after] == '(' || text[after] == '{' ||
                                       text.compare(after, 7, "mutable") == 0 || text.compare(after, 2, "->") == 0);
    }

    // The nearest declaration of the name above the offset.
    std::string DeclarationOf(const std::string& name, std::size_t before) const
    {
        // The name enters the pattern unescaped, which works because Captures passes plain
        // identifiers only. The lookahead asks for something that can follow a declared name, such
        // as ',' or '='.
        const std::regex declaration("((?:const\\s+)?[A-Za-z_][\\w:]*(?:\\s*<[^;{}()]*>)?(?:\\s*const)?\\s*[&*]*)\\s*\\b" +
                                     name + "\\b\\s*(?=[,);=\\[{])");
        // "return x;" has the shape of a declaration whose type is return, so these words are
        // filtered out.
        static const std::regex keyword(R"(^(return|case|goto|delete|new|throw|else|do|co_return|sizeof)$)");
        // The declaration lies in the lambda's function, close above it.
        constexpr std::size_t window = 3000;
        const std::size_t from = before > window ? before - window : 0;
        std::string last;
        // A named copy, because the regex iterators point into it for the whole loop. It ends
        // before the '[', so the last match kept is the nearest one above the lambda.
        const std::string head = text.substr(from, before - from);
        for (std::sregex_iterator match(head.begin(), head.end(), declaration), end; match != end; ++match)
        {
            const std::string type = Squeezed((*match)[1]);
            if (!std::regex_match(type, keyword))
                last = type + " " + name;
        }
        return last;
    }

    void Captures(std::size_t open, std::size_t close)
    {
        const std::string list = text.substr(open + 1, close - open - 1);
        std::vector<std::string> items;
        // Only commas outside brackets separate captures: "a, b = f(x, y)" gives "a" and "b = f(x,
        // y)".
        int depth = 0;
        std::string item;
        for (char c : list)
        {
            if (c == '(' || c == '{' || c == '[' || c == '<')
                ++depth;
            else if (c == ')' || c == '}' || c == ']' || c == '>')
                --depth;
            if (c == ',' && depth == 0)
            {
                items.push_back(Squeezed(item));
                item.clear();
                continue;
            }
            item += c;
        }
        // The last item has no comma after it. For "[]" this adds an empty string, which the loop
        // below skips.
        items.push_back(Squeezed(item));
        static const std::regex named(R"(^[A-Za-z_]\w*(\.\.\.)?$)");
        for (const std::string& capture : items)
        {
            // A lone =, "&x" and "x = expr" pass this test and are recorded, but only a plain name
            // or a pack such as "args..." has its declaration looked up.
            if (capture.empty() || capture == "this" || capture == "*this" || capture == "&")
                continue;
            Add(StoredDeclaration::Kind::Capture, open, std::string(), capture);
            if (std::regex_match(capture, named))
                found.back().capturedDeclaration =
                    DeclarationOf(capture.substr(0, capture.find('.')), open);
        }
    }

    void Read()
    {
        struct Open
        {
            Scope scope;
            std::string owner;
        };
        std::vector<Open> scopes;
        std::string statement;
        std::size_t statementStart = 0;
        const auto current = [&] { return scopes.empty() ? Open{Scope::Namespace, std::string()} : scopes.back(); };
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const char c = text[i];
            // The list is only looked at here; the pass then goes on through it and the lambda's
            // body, so nested lambdas are met as well.
            if (c == '[' && i + 1 < text.size() && text[i + 1] != '[')
            {
                const std::size_t close = text.find(']', i);
                if (close != std::string::npos && IsCaptureList(i, close))
                    Captures(i, close);
            }
            // For "class A { int x; };" the '{' pushes a Class scope owned by A, the first ';'
            // records "int x" as a Member, the '}' pops, and the last ';' ends an empty statement,
            // which is ignored.
            if (c == '{')
            {
                const std::string head = Squeezed(statement);
                const Scope scope = ScopeOf(head);
                const Open outer = current();
                // A scope that is not a class passes on the outer owner, so a static local in a
                // method defined inside class Foo has the owner Foo.
                scopes.push_back({scope, scope == Scope::Class ? ClassName(head) : outer.owner});
                statement.clear();
                statementStart = i + 1;
            }
            else if (c == '}')
            {
                // Both branches of an #if are read, since only the directive lines are blanked, so
                // a '}' can arrive with no scope open.
                if (!scopes.empty())
                    scopes.pop_back();
                statement.clear();
                statementStart = i + 1;
            }
            else if (c == ';')
            {
                const Open open = current();
                Statement(open.scope, open.owner, statement, statementStart);
                statement.clear();
                statementStart = i + 1;
            }
            else
            {
                // Leading blanks move the start along, so an entry's line is where its raw text
                // begins, not where the previous statement ended.
                if (statement.empty() && std::isspace(static_cast<unsigned char>(c)))
                    statementStart = i + 1;
                else
                    statement += c;
            }
        }
    }
};

} // namespace

std::vector<StoredDeclaration> ScanStoredDeclarations(const fs::path& root, const std::vector<std::string>& folders)
{
    std::vector<StoredDeclaration> found;
    for (const std::string& folder : folders)
    {
        std::vector<fs::path> files;
        // A folder that does not exist makes this constructor throw.
        for (fs::recursive_directory_iterator entry(root / folder), end; entry != end; ++entry)
        {
            const std::string extension = entry->path().extension().string();
            if (fs::is_regular_file(entry->path()) && (extension == ".h" || extension == ".cpp"))
                files.push_back(entry->path());
        }
        // Directory order is unspecified; sorting keeps the results the same from run to run.
        // Folders keep the order given, and overlapping ones yield a file's entries twice.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
        {
            std::ifstream in(file.string(), std::ios::binary);
            std::stringstream content;
            content << in.rdbuf();
            Reader reader{fs::relative(file, root).generic_string(), Stripped(content.str()), found};
            reader.Read();
        }
    }
    return found;
}

} // namespace KavoTest
