#pragma once

#include <QString>
#include <vector>

// A file of the program folder made so that the program cannot write it, in
// one of the ways a counter meets it, for as long as the object lives. Root
// ignores the permission bits, so the ways that rest on them are not made for
// root; an immutable file needs chattr and a file system that has it. Made()
// tells whether the way could be made here.
class CUnwritableFile
{
public:
    enum Way
    {
        ReadOnlyFile,    // the file's write permission taken away
        ReadOnlyFolder,  // the folder's: no lock file can be made beside it
        ImmutableFile,   // chattr +i on the file
        ImmutableFolder, // chattr +i on the folder
        LockIsFolder,    // a folder where its lock file goes
        PathIsFolder,    // a folder of the file's name
    };
    static std::vector<Way> AllWays();
    static const char* Name(Way way);

    CUnwritableFile(const QString& path, Way way);
    ~CUnwritableFile();
    CUnwritableFile(const CUnwritableFile&) = delete;
    CUnwritableFile& operator=(const CUnwritableFile&) = delete;

    bool Made() const { return m_made; }
    // Makes the file writable again before the object ends.
    void Undo();

private:
    QString m_path;
    Way m_way;
    bool m_made = false;
};
