// FindFile / CloseFindHandle on a real folder under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace {

// A fresh folder in the temporary directory with a few entries, removed
// (with everything in it) at the end.
class FindFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    // The process id and the test's name keep runs and tests apart. The folder must be new: if it
    // already exists, CreateDirectoryA fails and so does the set-up.
    folder_ = std::string(temp) + "h5find" + std::to_string(GetCurrentProcessId()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
  }
  void TearDown() override {
    // Goes backwards through the entries so that a file inside a subfolder is deleted before the
    // subfolder, which can only be removed when empty.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      // DeleteFileA refuses read-only files, so the attributes are reset first. It also fails on
      // directories, which is how the next line tells them apart.
      SetFileAttributesA(it->c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileA(it->c_str())) RemoveDirectoryA(it->c_str());
    }
    RemoveDirectoryA(folder_.c_str());
  }

  void File(const std::string& name, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    const std::string path = folder_ + "\\" + name;
    // CREATE_NEW fails on a name already in use, so a test cannot quietly reuse an entry. The path
    // is recorded only once the file exists.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
    CloseHandle(f);
    made_.push_back(path);
  }
  void Folder(const std::string& name) {
    const std::string path = folder_ + "\\" + name;
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
    made_.push_back(path);
  }

  // Every name the search gives, until it runs out; the handle must be 0 then.
  static std::vector<std::string> All(const std::string& pattern, int attribute = 0, bool omitted = true) {
    std::vector<std::string> names;
    FindHandle handle = 0;
    // The first call passes the pattern and opens the search; the later ones pass a null pattern
    // and go on with the handle that FindFile keeps in the caller's variable.
    char* name = FindFile(pattern.c_str(), attribute, omitted, handle);
    while (name) {
      names.push_back(name);
      RuntimeFree(name);
      EXPECT_NE(handle, 0) << "an open search needs a handle";
      // Stops a search that never ends. Its handle is then still open, so the check after the loop
      // reports it and CloseFindHandle releases it.
      if (names.size() > 1000) break;
      name = FindFile(nullptr, attribute, omitted, handle);
    }
    EXPECT_EQ(handle, 0) << "a search that ran out leaves no handle";
    CloseFindHandle(handle);
    // The order in which a directory lists its entries is not fixed, so the names are sorted
    // before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string folder_;
  // Full paths in order of creation; TearDown relies on that order.
  std::vector<std::string> made_;
};

TEST_F(FindFileTest, ListsFilesOfAllAttributesAndSkipsDirectories) {
  File("a.mp3");
  File("b.MP3");
  File("c.mp3", FILE_ATTRIBUTE_HIDDEN);
  File("s.mp3", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY);
  File("e.txt");
  Folder("d.mp3");
  // With the attribute omitted, hidden, system and read-only files are all listed. The pattern
  // matches b.MP3 regardless of case, and the folder d.mp3 is left out although its name fits.
  EXPECT_EQ(All(folder_ + "\\*.mp3"), (std::vector<std::string>{"a.mp3", "b.MP3", "c.mp3", "s.mp3"}));
}

TEST_F(FindFileTest, OnlyDirectoriesMatchingGivesNothing) {
  Folder("d.mp3");
  Folder("e.mp3");
  FindHandle handle = 0;
  // Both entries match the pattern but are passed over, so the search runs out within this first
  // call and must already leave the handle at 0.
  EXPECT_EQ(FindFile((folder_ + "\\*.mp3").c_str(), 0, true, handle), nullptr);
  EXPECT_EQ(handle, 0);
}

TEST_F(FindFileTest, NoMatchAndMissingFolderGiveNoHandle) {
  File("a.txt");
  // Three ways to find nothing: a folder without a match, a folder that does not exist and a path
  // on another drive.
  for (const std::string& pattern : {folder_ + "\\*.mp3", folder_ + "\\gone\\*.mp3", std::string("Q:\\nowhere\\*.mp3")}) {
    FindHandle handle = 0;
    EXPECT_EQ(FindFile(pattern.c_str(), 0, true, handle), nullptr) << pattern;
    EXPECT_EQ(handle, 0) << pattern;
  }
}

TEST_F(FindFileTest, ContinuingWithoutSearchGivesNothing) {
  FindHandle handle = 0;
  EXPECT_EQ(FindFile(nullptr, 0, true, handle), nullptr);
  EXPECT_EQ(FindFile("", 0, true, handle), nullptr);
  EXPECT_EQ(handle, 0);
}

TEST_F(FindFileTest, ContinuingAfterRunOutGivesNothing) {
  File("a.mp3");
  FindHandle handle = 0;
  char* first = FindFile((folder_ + "\\*.mp3").c_str(), 0, true, handle);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "a.mp3");
  RuntimeFree(first);
  EXPECT_EQ(FindFile(nullptr, 0, true, handle), nullptr);
  EXPECT_EQ(handle, 0);
  // Running out has set the handle to 0, so asking once more is the same as continuing without a
  // search.
  EXPECT_EQ(FindFile(nullptr, 0, true, handle), nullptr);
  EXPECT_EQ(handle, 0);
}

TEST_F(FindFileTest, NewPatternReplacesOpenSearch) {
  File("a.mp3");
  File("b.mp3");
  File("x.wav");
  FindHandle handle = 0;
  char* name = FindFile((folder_ + "\\*.mp3").c_str(), 0, true, handle);
  ASSERT_NE(name, nullptr);
  RuntimeFree(name);
  ASSERT_NE(handle, 0);
  // The .mp3 search still has an entry to give. If it were carried on instead of replaced, a name
  // other than x.wav would come back here or in the next call.
  name = FindFile((folder_ + "\\*.wav").c_str(), 0, true, handle);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "x.wav");
  RuntimeFree(name);
  EXPECT_EQ(FindFile(nullptr, 0, true, handle), nullptr) << "the old search must not carry on";
  EXPECT_EQ(handle, 0);
}

TEST_F(FindFileTest, CloseFindHandleEndsAnOpenSearch) {
  File("a.mp3");
  File("b.mp3");
  FindHandle handle = 0;
  char* name = FindFile((folder_ + "\\*.mp3").c_str(), 0, true, handle);
  ASSERT_NE(name, nullptr);
  RuntimeFree(name);
  const FindHandle kept = handle;
  CloseFindHandle(handle);
  // The variable keeps its old value after closing, so callers must not take a handle other than 0
  // as proof that a search is open.
  EXPECT_EQ(handle, kept) << "the caller's variable stays as it was";
  WIN32_FIND_DATAA entry;
  // Asks the system directly: the closed handle must no longer work, although b.mp3 had not been
  // read yet.
  EXPECT_FALSE(FindNextFileA(reinterpret_cast<HANDLE>(kept), &entry));
  // Closing 0 has to be accepted, since that is what a search that ran out leaves behind.
  CloseFindHandle(0);
}

TEST_F(FindFileTest, GivenAttributeAsksForSpecialEntries) {
  File("a.mp3");
  File("h.mp3", FILE_ATTRIBUTE_HIDDEN);
  File("s.mp3", FILE_ATTRIBUTE_SYSTEM);
  File("r.mp3", FILE_ATTRIBUTE_READONLY);
  Folder("d.mp3");
  struct Case {
    int attribute;
    std::vector<std::string> names;
  };
  // With the attribute given, plain and read-only files are listed in each case, while hidden,
  // system and directory entries each need their own bit. HIDDEN alone therefore adds h.mp3 but
  // neither s.mp3 nor d.mp3.
  const Case cases[] = {
      {0, {"a.mp3", "r.mp3"}},
      {FILE_ATTRIBUTE_HIDDEN, {"a.mp3", "h.mp3", "r.mp3"}},
      {FILE_ATTRIBUTE_SYSTEM, {"a.mp3", "r.mp3", "s.mp3"}},
      {FILE_ATTRIBUTE_DIRECTORY, {"a.mp3", "d.mp3", "r.mp3"}},
      {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       {"a.mp3", "d.mp3", "h.mp3", "r.mp3", "s.mp3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(All(folder_ + "\\*.mp3", c.attribute, false), c.names) << c.attribute;
  // The pattern * also matches the entries for the folder itself and its parent, which are
  // directories and have to be left out even when directories are asked for.
  EXPECT_EQ(All(folder_ + "\\*", FILE_ATTRIBUTE_DIRECTORY, false),
            (std::vector<std::string>{"a.mp3", "d.mp3", "r.mp3"}))
      << "no '.' or '..'";
}

TEST_F(FindFileTest, ChineseNamesComeBackInCodePage936) {
  Folder("音乐");
  const std::string sub = folder_ + "\\音乐";
  const std::string path = sub + "\\歌曲一.mp3";
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
  // Recorded by hand because the file is not made through File; coming after its folder, it is
  // deleted first.
  made_.push_back(path);
  EXPECT_EQ(All(sub + "\\*.mp3"), (std::vector<std::string>{"歌曲一.mp3"}));
}

TEST(FindFileDriveRoot, PatternWithTwoSeparatorsAfterTheColonLists) {
  const std::string name = "h5root" + std::to_string(GetCurrentProcessId()) + ".mp3";
  const std::string path = "C:\\" + name;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
  std::set<std::string> names;
  FindHandle handle = 0;
  // In the running program the pattern reads C:\\*.mp3, with two separators, as results from
  // joining a root that keeps its own separator with "\*.mp3".
  for (char* n = FindFile("C:\\\\*.mp3", 0, true, handle); n; n = FindFile(nullptr, 0, true, handle)) {
    names.insert(n);
    RuntimeFree(n);
  }
  // Deleted before the expectations. Other files may lie in the root, so the test asks only
  // whether its own name is among those found.
  DeleteFileA(path.c_str());
  EXPECT_EQ(handle, 0);
  EXPECT_TRUE(names.count(name)) << "the root's own file must be listed";
}

}  // namespace
