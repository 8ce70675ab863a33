<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Messages</name>
    <message>
        <source>is missing or empty</source>
        <translation>缺失或为空</translation>
    </message>
    <message>
        <source>must be printable ASCII with no spaces</source>
        <translation>只能包含可打印的 ASCII 字符，不能有空格</translation>
    </message>
    <message>
        <source>must be plain ASCII with no spaces</source>
        <translation>只能是 ASCII 字符，不能有空格</translation>
    </message>
    <message>
        <source>must start with https://</source>
        <translation>必须以 https:// 开头</translation>
    </message>
    <message>
        <source>has no host after the scheme</source>
        <translation>在协议之后没有主机名</translation>
    </message>
    <message>
        <source>must not hold a user name (&quot;@&quot;)</source>
        <translation>不能包含用户名（“@”）</translation>
    </message>
    <message>
        <source>must not hold a query (&quot;?&quot;)</source>
        <translation>不能包含查询部分（“?”）</translation>
    </message>
    <message>
        <source>must not hold a fragment (&quot;#&quot;)</source>
        <translation>不能包含片段（“#”）</translation>
    </message>
    <message>
        <source>must not hold a path: only the scheme, the host and a port</source>
        <translation>不能包含路径：只能有协议、主机名和端口</translation>
    </message>
    <message>
        <source>has a port that is not a number from 1 to 65535</source>
        <translation>的端口不是 1 到 65535 之间的数字</translation>
    </message>
    <message>
        <source>has a host that is neither a name of letters, digits, &quot;-&quot; and &quot;.&quot; nor a bracketed IPv6 address</source>
        <translation>的主机名既不是由字母、数字、“-”和“.”组成的名称，也不是方括号中的 IPv6 地址</translation>
    </message>
    <message>
        <source>must start with https:// (plain http:// is only allowed for 127.0.0.1, [::1] or localhost)</source>
        <translation>必须以 https:// 开头（只有 127.0.0.1、[::1] 或 localhost 才允许使用 http://）</translation>
    </message>
    <message>
        <source>settings file %1 is missing; it must hold a [service] section with the keys appCode and baseAddress</source>
        <translation>设置文件 %1 不存在；它必须包含 [service] 段以及 appCode 和 baseAddress 两个键</translation>
    </message>
    <message>
        <source>settings file %1 cannot be read: %2</source>
        <translation>无法读取设置文件 %1：%2</translation>
    </message>
    <message>
        <source>settings file %1 is a directory</source>
        <translation>设置文件 %1 是一个目录</translation>
    </message>
    <message>
        <source>settings file %1 is not a regular file</source>
        <translation>设置文件 %1 不是普通文件</translation>
    </message>
    <message>
        <source>settings file %1 is larger than 64 KiB</source>
        <translation>设置文件 %1 大于 64 KiB</translation>
    </message>
    <message>
        <source>settings file %1 can be changed by other users; make it private with chmod 600</source>
        <translation>设置文件 %1 可以被其他用户修改；请用 chmod 600 把它设为私有</translation>
    </message>
    <message>
        <source>settings file %1 belongs to another user; only a file of your own or root&apos;s is used</source>
        <translation>设置文件 %1 属于其他用户；只使用你自己或 root 的文件</translation>
    </message>
    <message>
        <source>settings file %1 is in a folder that belongs to another user, %2; only folders of your own or root&apos;s are trusted</source>
        <translation>设置文件 %1 所在的文件夹 %2 属于其他用户；只信任你自己或 root 的文件夹</translation>
    </message>
    <message>
        <source>settings file %1 is in a folder that other users can change; make it private with chmod 700 %2</source>
        <translation>设置文件 %1 所在的文件夹可以被其他用户修改；请用 chmod 700 %2 把它设为私有</translation>
    </message>
    <message>
        <source>settings file %1 is in UTF-16, not UTF-8 or ASCII; save it as UTF-8</source>
        <translation>设置文件 %1 的编码是 UTF-16，而不是 UTF-8 或 ASCII；请把它另存为 UTF-8</translation>
    </message>
    <message>
        <source>settings file %1 cannot be saved: %2</source>
        <translation>无法保存设置文件 %1：%2</translation>
    </message>
    <message>
        <source>settings file %1: key %2 in [service] %3</source>
        <translation>设置文件 %1：[service] 段中的键 %2 %3</translation>
    </message>
    <message>
        <source>settings file %1 can be read by other users, and it holds the application code; make it private with chmod 600</source>
        <translation>设置文件 %1 可以被其他用户读取，而它含有应用代码；请用 chmod 600 把它设为私有</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1%2</translation>
    </message>
    <message>
        <source>the lookup module idq-fetch.so is missing: it belongs beside the program or in ../lib/idcard-query; reinstall the program</source>
        <translation>查询模块 idq-fetch.so 不存在：它应该在程序旁边或 ../lib/idcard-query 中；请重新安装本程序</translation>
    </message>
    <message>
        <source>the lookup module cannot be loaded: %1</source>
        <translation>无法加载查询模块：%1</translation>
    </message>
    <message>
        <source>lookup failed: %1</source>
        <translation>查询失败：%1</translation>
    </message>
    <message>
        <source>core dumps cannot be switched off</source>
        <translation>无法关闭核心转储</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>text array index out of range</source>
        <translation>文本数组下标越界</translation>
    </message>
    <message>
        <source>fatal error: %1</source>
        <translation>严重错误：%1</translation>
    </message>
    <message>
        <source>running as a Wayland client, where the window can neither centre itself nor stay on top of other windows</source>
        <translation>正以 Wayland 客户端运行，窗口既不能居中，也不能保持在其他窗口之上</translation>
    </message>
    <message>
        <source>Application &amp;code:</source>
        <translation>应用代码(&amp;C)：</translation>
    </message>
    <message>
        <source>Service &amp;address:</source>
        <translation>服务地址(&amp;A)：</translation>
    </message>
    <message>
        <source>usage: idcard-query [--settings]
Looks up resident identity card numbers in a desktop window, on the lookup service named
in the settings file $XDG_CONFIG_HOME/idcard-query/settings.ini.
  --settings  change the application code and the service address in their dialog
  --help      show this help and exit
  --version   show the version and exit
See idcard-query(1).
</source>
        <translation>用法：idcard-query [--settings]
在桌面窗口中查询居民身份证号码，使用设置文件
$XDG_CONFIG_HOME/idcard-query/settings.ini 所指定的查询服务。
  --settings  在设置对话框中修改应用代码和服务地址
  --help      显示本帮助并退出
  --version   显示版本并退出
详见 idcard-query(1)。
</translation>
    </message>
    <message>
        <source>unknown argument on the command line; see idcard-query --help</source>
        <translation>命令行中有未知参数；请参阅 idcard-query --help</translation>
    </message>
    <message>
        <source>no display could be opened: neither an X server (DISPLAY) nor a Wayland compositor (WAYLAND_DISPLAY) could be reached</source>
        <translation>无法打开显示：X 服务器（DISPLAY）和 Wayland 合成器（WAYLAND_DISPLAY）都无法连接</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Lookup service settings</source>
        <translation>查询服务设置</translation>
    </message>
    <message>
        <source>They are saved, readable by you alone, in %1</source>
        <translation>设置将保存在 %1 中，只有您本人可以读取</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The service refused the application code: type the right one.</source>
        <translation>查询服务拒绝了应用代码：请输入正确的代码。</translation>
    </message>
    <message>
        <source>&amp;Show the code</source>
        <translation>显示代码(&amp;S)</translation>
    </message>
    <message>
        <source>Sa&amp;ve</source>
        <translation>保存(&amp;V)</translation>
    </message>
</context>
</TS>
