/*
 * Checks parseMountLine on single lines in the kernel's mountinfo format, and mountOf on the
 * running system's own mount table, so the second test needs a proc file system mounted at /proc.
 */
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include "support/mounttable.h"
#include "tests/fakes/tempdir.h"

namespace tandrel {
namespace {

TEST(MountTableTest, ReadsTheKernelsLinesWithTheirEscapes) {
    struct Case {
        const char* line;
        // When false, the loop stops after the return value, and the remaining columns are only
        // fillers.
        bool parsed;
        const char* mountPoint;
        const char* root;
        const char* fstype;
        const char* source;
        unsigned major;
        unsigned minor;
    };
    // Zero, one or two optional fields stand before the lone "-", so the parser cannot count
    // columns from the left. The escape \040 becomes a space and \134 a backslash; the fourth line
    // ends before the "-".
    const Case cases[] = {
        {"36 35 98:0 / /media/stick rw,nosuid shared:7 - fuseblk /dev/sdb1 rw,user_id=0", true,
         "/media/stick", "/", "fuseblk", "/dev/sdb1", 98, 0},
        {"40 22 0:52 /host/share /home/a/Mein\\040Share rw - fuse.smbnetfs smbnetfs rw", true,
         "/home/a/Mein Share", "/host/share", "fuse.smbnetfs", "smbnetfs", 0, 52},
        {"41 22 0:53 / /mnt rw master:1 shared:2 - fuse.sshfs a@b:/x\\134y rw", true, "/mnt", "/",
         "fuse.sshfs", "a@b:/x\\y", 0, 53},
        {"41 22 0:53 / /mnt rw", false, "", "", "", "", 0, 0},
        {"garbage", false, "", "", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MountEntry m;
        dev_t device = 0;
        ASSERT_EQ(parseMountLine(c.line, m, device), c.parsed);
        if (!c.parsed) continue;
        EXPECT_EQ(m.mountPoint, c.mountPoint);
        EXPECT_EQ(m.root, c.root);
        EXPECT_EQ(m.fstype, c.fstype);
        EXPECT_EQ(m.source, c.source);
        EXPECT_EQ(device, makedev(c.major, c.minor));
    }
}

TEST(MountTableTest, FindsTheMountThatHoldsAFolder) {
    test::TempDir dir;
    MountEntry m;
    ASSERT_TRUE(mountOf(dir.path(), m));
    // The mount point must be a prefix of the folder: rfind from position 0 can match only at the
    // start.
    EXPECT_EQ(std::string(dir.path()).rfind(m.mountPoint, 0), 0u);
    MountEntry proc;
    ASSERT_TRUE(mountOf("/proc/self", proc));
    EXPECT_EQ(proc.mountPoint, "/proc");
    EXPECT_EQ(proc.fstype, "proc");
    EXPECT_FALSE(mountOf(dir / "missing", m));
}

}  // namespace
}  // namespace tandrel
