#include "unitCore_SafeFile.h"

TSafeFile::TSafeFile(const QString& path) : m_file(path) {}

TSafeFile::~TSafeFile()
{
    if (!m_done) Cancel();
}

void TSafeFile::keepError()
{
    if (m_error != QFileDevice::NoError || m_file.error() == QFileDevice::NoError) return;
    m_error = m_file.error();
    m_errorString = m_file.errorString();
}

bool TSafeFile::fail()
{
    keepError();
    if (m_error == QFileDevice::NoError) {
        // A short write the device did not name (the QIODevice buffer took part of it).
        m_error = QFileDevice::WriteError;
        m_errorString = m_file.errorString();
    }
    Cancel();
    return false;
}

QFileDevice::FileError TSafeFile::Error() const
{
    return m_error != QFileDevice::NoError || m_done ? m_error : m_file.error();
}

QString TSafeFile::ErrorString() const
{
    return m_error != QFileDevice::NoError || m_done ? m_errorString : m_file.errorString();
}

bool TSafeFile::Open()
{
    if (m_file.open(QIODevice::WriteOnly)) return true;
    m_error = m_file.error() != QFileDevice::NoError ? m_file.error() : QFileDevice::OpenError;
    m_errorString = m_file.errorString();
    m_done = true;
    return false;
}

bool TSafeFile::Write(const QByteArray& bytes)
{
    if (m_done || !m_file.isOpen()) return false;
    if (m_file.write(bytes) != bytes.size()) return fail();
    return true;
}

bool TSafeFile::Flush()
{
    if (m_done || !m_file.isOpen()) return false;
    // A writer that saw a failed write and carried on leaves the error here.
    if (m_file.error() != QFileDevice::NoError) return fail();
    // The buffered tail is written here, where its failure is seen; commit() would hide it.
    if (!m_file.flush() || m_file.error() != QFileDevice::NoError) return fail();
    return true;
}

bool TSafeFile::Commit()
{
    if (!Flush()) return false;
    m_done = true;
    if (m_file.commit()) return true;
    m_error = m_file.error() != QFileDevice::NoError ? m_file.error() : QFileDevice::RenameError;
    m_errorString = m_file.errorString();
    return false;
}

void TSafeFile::Cancel()
{
    if (m_done) return;
    m_done = true;
    if (!m_file.isOpen()) return;
    keepError();
    // After cancelWriting() commit() only discards the temporary file.
    m_file.cancelWriting();
    m_file.commit();
}

namespace safefile {

bool Save(const QString& path, const QByteArray& bytes, QFileDevice::FileError* error, QString* errorString)
{
    TSafeFile file(path);
    const bool ok = file.Open() && file.Write(bytes) && file.Commit();
    if (error) *error = file.Error();
    if (errorString) *errorString = file.ErrorString();
    return ok;
}

}  // namespace safefile
