# Qt's core and network headers parsed once per build rather than in every file, where they cost about two
# seconds of a small file's compile. Only headers whose text no target's own macros change: Qt's QT_*_LIB
# and QT_TESTCASE_BUILDDIR are tested in the Gui, Widgets and Test headers, never in these, so every target
# reuses the one precompiled header and each file still includes what it uses.
option(TELVORA_PCH "Precompile Qt's core and network headers" ON)
if(TELVORA_PCH)
    add_library(telvora_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch/pch.cpp)
    target_link_libraries(telvora_pch PRIVATE Qt6::Core Qt6::Network)
    set_target_properties(telvora_pch PROPERTIES AUTOMOC OFF)
    target_precompile_headers(telvora_pch PRIVATE
        <QByteArray> <QCoreApplication> <QDateTime> <QDeadlineTimer> <QDir> <QElapsedTimer> <QEventLoop>
        <QFile> <QFileInfo> <QHash> <QHostAddress> <QJsonArray> <QJsonDocument> <QJsonObject> <QList>
        <QLocale> <QLocalSocket> <QNetworkProxy> <QObject> <QPointer> <QProcess> <QRegularExpression>
        <QSettings> <QSslCertificate> <QSslConfiguration> <QSslSocket> <QString> <QStringList> <QTcpServer>
        <QTcpSocket> <QTemporaryDir> <QThread> <QTimer> <QUrl> <QVariant>)
endif()

# telvora_use_pch(target...): the targets' files start with the precompiled Qt headers.
function(telvora_use_pch)
    if(TELVORA_PCH)
        foreach(target ${ARGN})
            target_precompile_headers(${target} REUSE_FROM telvora_pch)
        endforeach()
    endif()
endfunction()
