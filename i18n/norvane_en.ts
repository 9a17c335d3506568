<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>History</name>
    <message>
        <source>高电平路由</source>
        <translation>High-level routing</translation>
    </message>
    <message>
        <source>低电平路由</source>
        <translation>Low-level routing</translation>
    </message>
    <message>
        <source>数字路由</source>
        <translation>Digital routing</translation>
    </message>
    <message>
        <source>%1 等</source>
        <translation>%1 etc.</translation>
    </message>
    <message>
        <source>均衡</source>
        <translation>EQ</translation>
    </message>
    <message>
        <source>频段%1</source>
        <translation>Band %1</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>gain</translation>
    </message>
    <message>
        <source>频率</source>
        <translation>frequency</translation>
    </message>
    <message>
        <source>低音管理 开关</source>
        <translation>Bass management on/off</translation>
    </message>
    <message>
        <source>低音管理 中心频点</source>
        <translation>Bass management centre frequency</translation>
    </message>
    <message>
        <source>低音增强幅度</source>
        <translation>Bass boost</translation>
    </message>
    <message>
        <source>低音弹性幅度</source>
        <translation>Bass punch</translation>
    </message>
    <message>
        <source>总音量</source>
        <translation>Master volume</translation>
    </message>
    <message>
        <source>输入源</source>
        <translation>Input source</translation>
    </message>
    <message>
        <source>相位</source>
        <translation>phase</translation>
    </message>
    <message>
        <source>噪声门</source>
        <translation>Noise gate</translation>
    </message>
    <message>
        <source>从模式</source>
        <translation>Follower mode</translation>
    </message>
    <message>
        <source>混频</source>
        <translation>Frequency mix</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>volume</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>mute</translation>
    </message>
    <message>
        <source>高通滤波器</source>
        <translation>high-pass</translation>
    </message>
    <message>
        <source>低通滤波器</source>
        <translation>low-pass</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>delay</translation>
    </message>
    <message>
        <source>自动对齐 %1</source>
        <translation>Auto align %1</translation>
    </message>
    <message>
        <source>自动EQ %1</source>
        <translation>Auto EQ %1</translation>
    </message>
    <message>
        <source>联动 %1</source>
        <translation>Link %1</translation>
    </message>
    <message>
        <source>复位 %1</source>
        <translation>Reset %1</translation>
    </message>
    <message>
        <source>导入EQ %1</source>
        <translation>Import EQ %1</translation>
    </message>
</context>
<context>
    <name>quorin::AboutPage</name>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>激活日期：%1（已过保修期）</source>
        <translation>Activated: %1 (warranty expired)</translation>
    </message>
    <message>
        <source>激活日期：%1</source>
        <translation>Activated: %1</translation>
    </message>
    <message>
        <source>软件版本：%1</source>
        <translation>Software version: %1</translation>
    </message>
    <message>
        <source>机型：%1</source>
        <translation>Model: %1</translation>
    </message>
    <message>
        <source>固件：%1</source>
        <translation>Firmware: %1</translation>
    </message>
    <message>
        <source>还原出厂配置</source>
        <translation>Factory reset</translation>
    </message>
    <message>
        <source>设置连接密码</source>
        <translation>Set connection password</translation>
    </message>
    <message>
        <source>确定还原为出厂配置？</source>
        <translation>Restore the factory settings?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>quorin::AcousticSumPanel</name>
    <message>
        <source>全部输出</source>
        <translation>All outputs</translation>
    </message>
    <message>
        <source>合成…</source>
        <translation>Sum…</translation>
    </message>
    <message>
        <source>在曲线上显示全部输出的预测响应</source>
        <translation>Show every output&apos;s predicted response on the graph</translation>
    </message>
    <message>
        <source>合成 %1</source>
        <translation>Sum %1</translation>
    </message>
    <message>
        <source>相位由幅度估算</source>
        <translation>Phase estimated from magnitude</translation>
    </message>
    <message>
        <source>测量文件没有相位列：相位按最小相位由幅度估算</source>
        <translation>The measurement file has no phase column: the phase is estimated from the magnitude as minimum phase</translation>
    </message>
    <message>
        <source>对齐下限</source>
        <translation>Alignment lower limit</translation>
    </message>
    <message>
        <source>对齐上限</source>
        <translation>Alignment upper limit</translation>
    </message>
    <message>
        <source>%1：留空为分频点两侧各一个倍频程</source>
        <translation>%1: leave empty for one octave either side of the crossover</translation>
    </message>
    <message>
        <source>合成损失</source>
        <translation>Summing loss</translation>
    </message>
    <message>
        <source>自动对齐结果</source>
        <translation>Auto align result</translation>
    </message>
    <message>
        <source>合成</source>
        <translation>Sum</translation>
    </message>
    <message>
        <source>新组</source>
        <translation>New group</translation>
    </message>
    <message>
        <source>对齐范围</source>
        <translation>Alignment range</translation>
    </message>
    <message>
        <source>自动对齐</source>
        <translation>Auto align</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>“%1” 不是数字</source>
        <translation>“%1” is not a number</translation>
    </message>
    <message>
        <source>对齐范围应在 20–20000 Hz 之间，下限低于上限</source>
        <translation>The alignment range must lie within 20–20000 Hz, its lower limit below its upper limit</translation>
    </message>
    <message>
        <source>选两个或更多输出，查看它们的合成</source>
        <translation>Pick two or more outputs to see their sum</translation>
    </message>
    <message>
        <source>合成损失 %1 dB（%2–%3 Hz）</source>
        <translation>Summing loss %1 dB (%2–%3 Hz)</translation>
    </message>
    <message>
        <source>不能自动对齐：请先在“合成”中选两个或更多输出</source>
        <translation>Cannot auto align: first pick two or more outputs under “Sum”</translation>
    </message>
    <message>
        <source>不能自动对齐：%1</source>
        <translation>Cannot auto align: %1</translation>
    </message>
    <message>
        <source>计算中…</source>
        <translation>Calculating…</translation>
    </message>
    <message>
        <source>%1 延时 %2 → %3 ms</source>
        <translation>%1 delay %2 → %3 ms</translation>
    </message>
    <message>
        <source>%1 反相</source>
        <translation>%1 polarity inverted</translation>
    </message>
    <message>
        <source>%1 正相</source>
        <translation>%1 polarity normal</translation>
    </message>
    <message>
        <source>合成损失 %1 dB → %2 dB：%3</source>
        <translation>Summing loss %1 dB → %2 dB: %3</translation>
    </message>
    <message>
        <source>已是最佳，无需改动</source>
        <translation>already at its best, nothing to change</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>设置已改变：请重新自动对齐</source>
        <translation>The settings have changed: please auto align again</translation>
    </message>
    <message>
        <source>已自动对齐 %1：%2</source>
        <translation>Auto aligned %1: %2</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>测量不覆盖对齐范围 %1–%2 Hz</source>
        <translation>The measurements do not cover the alignment range %1–%2 Hz</translation>
    </message>
    <message>
        <source>测量只覆盖 %1–%2 Hz，不到对齐范围 %3–%4 Hz。请缩小对齐范围，或加载覆盖更宽的测量</source>
        <translation>The measurements cover only %1–%2 Hz, not the alignment range %3–%4 Hz. Narrow the alignment range, or load measurements that cover more</translation>
    </message>
</context>
<context>
    <name>quorin::AutoEqPanel</name>
    <message>
        <source>偏差 %1 dB → %2 dB</source>
        <translation>RMS %1 → %2 dB</translation>
    </message>
    <message>
        <source>自动EQ结果</source>
        <translation>Auto EQ result</translation>
    </message>
    <message>
        <source>起点</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>从平直开始</source>
        <translation>From flat</translation>
    </message>
    <message>
        <source>从当前频段开始</source>
        <translation>From current bands</translation>
    </message>
    <message>
        <source>目标</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>房间曲线</source>
        <translation>House curve</translation>
    </message>
    <message>
        <source>目标文件…</source>
        <translation>Target file…</translation>
    </message>
    <message>
        <source>低频</source>
        <translation>Bass</translation>
    </message>
    <message>
        <source>低频提升</source>
        <translation>Bass boost</translation>
    </message>
    <message>
        <source>dB，低于</source>
        <translation>dB below</translation>
    </message>
    <message>
        <source>低频转折</source>
        <translation>Bass corner</translation>
    </message>
    <message>
        <source>高频</source>
        <translation>Treble</translation>
    </message>
    <message>
        <source>高频倾斜</source>
        <translation>Treble tilt</translation>
    </message>
    <message>
        <source>dB/倍频程，高于</source>
        <translation>dB/octave above</translation>
    </message>
    <message>
        <source>倾斜起点</source>
        <translation>Tilt start</translation>
    </message>
    <message>
        <source>匹配范围</source>
        <translation>Match range</translation>
    </message>
    <message>
        <source>匹配下限</source>
        <translation>Match lower limit</translation>
    </message>
    <message>
        <source>匹配上限</source>
        <translation>Match upper limit</translation>
    </message>
    <message>
        <source>单段最大提升</source>
        <translation>Max boost per band</translation>
    </message>
    <message>
        <source>总提升不超过</source>
        <translation>Total boost at most</translation>
    </message>
    <message>
        <source>Q下限</source>
        <translation>Q minimum</translation>
    </message>
    <message>
        <source>Q上限</source>
        <translation>Q maximum</translation>
    </message>
    <message>
        <source>频段数</source>
        <translation>Bands</translation>
    </message>
    <message>
        <source>计算</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1 没有测量。联动时两个输出各按自己的测量计算：请先选中 %1，用“加载测量”加载它的测量</source>
        <translation>%1 has no measurement. Linked, each output is fitted to its own measurement: select %1 first and load its measurement with “Load measurement”</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 没有测量：请先用“加载测量”加载这个输出的测量</source>
        <translation>%1 has no measurement: first load this output&apos;s measurement with “Load measurement”</translation>
    </message>
    <message>
        <source>频段数应为 1 到 %1 之间的整数</source>
        <translation>The number of bands must be a whole number from 1 to %1</translation>
    </message>
    <message>
        <source>%1 不是数字</source>
        <translation>%1: not a number</translation>
    </message>
    <message>
        <source>房间曲线的数值超出范围：转折频率应在 20–20000 Hz 之间，低频提升应在 ±20 dB 之内，高频倾斜应在 ±6 dB/倍频程之内</source>
        <translation>The house curve&apos;s values are out of range: corner frequencies must lie within 20–20000 Hz, the bass boost within ±20 dB and the treble tilt within ±6 dB/octave</translation>
    </message>
    <message>
        <source>不能计算自动EQ：%1</source>
        <translation>Cannot calculate auto EQ: %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>已应用自动EQ到 %1：%2（两边的均衡不再相同，已取消联动）</source>
        <translation>Auto EQ applied to %1: %2 (the two sides&apos; EQ now differ, so they are no longer linked)</translation>
    </message>
    <message>
        <source>已应用自动EQ到 %1：%2</source>
        <translation>Auto EQ applied to %1: %2</translation>
    </message>
    <message>
        <source>目标文件</source>
        <translation>Target file</translation>
    </message>
    <message>
        <source>不能使用目标文件 %1：无法打开文件，目标不变</source>
        <translation>Cannot use the target file %1: the file cannot be opened; the target is unchanged</translation>
    </message>
    <message>
        <source>不能使用目标文件 %1：%2，目标不变</source>
        <translation>Cannot use the target file %1: %2; the target is unchanged</translation>
    </message>
    <message>
        <source>自动EQ %1</source>
        <translation>Auto EQ %1</translation>
    </message>
    <message>
        <source>频段数：留空为全部可用频段（%1）</source>
        <translation>Bands: leave empty for every usable band (%1)</translation>
    </message>
    <message>
        <source>目标文件：%1</source>
        <translation>Target file: %1</translation>
    </message>
    <message>
        <source>计算中…</source>
        <translation>Calculating…</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1（应用后两边的均衡不再相同，将取消联动）</source>
        <translation>%1 (once applied, the two sides differ and the link is cancelled)</translation>
    </message>
    <message>
        <source>%1：没有比现在更接近目标的均衡，不作改动</source>
        <translation>%1: no equalizer comes closer to the target than the one now; nothing to change</translation>
    </message>
</context>
<context>
    <name>quorin::BassManagementPage</name>
    <message>
        <source>低音管理</source>
        <translation>Bass management</translation>
    </message>
    <message>
        <source>（SWL/SWR）</source>
        <translation>(SWL/SWR)</translation>
    </message>
    <message>
        <source>只针对SWL/SWR</source>
        <translation>For the subwoofer outputs only</translation>
    </message>
    <message>
        <source>中心频点</source>
        <translation>Center frequency</translation>
    </message>
    <message>
        <source>低音增强幅度</source>
        <translation>Bass boost</translation>
    </message>
    <message>
        <source>低音弹性幅度</source>
        <translation>Bass punch</translation>
    </message>
</context>
<context>
    <name>quorin::ChangePasswordDialog</name>
    <message>
        <source>修改密码</source>
        <translation>Change password</translation>
    </message>
    <message>
        <source>输入新密码</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>确认新密码</source>
        <translation>Confirm new password</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>请确认密码是一致的！</source>
        <translation>The two passwords do not match!</translation>
    </message>
    <message>
        <source>密码应为6位数字！</source>
        <translation>The password must be 6 digits!</translation>
    </message>
    <message>
        <source>新密码已设置，下次连接时使用</source>
        <translation>New password set; it applies from the next connection</translation>
    </message>
</context>
<context>
    <name>quorin::DelayPhasePage</name>
    <message>
        <source>反相</source>
        <translation>180°</translation>
    </message>
    <message>
        <source>正相</source>
        <translation>0°</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 联动</source>
        <translation>%1 link</translation>
    </message>
    <message>
        <source>%1 延时</source>
        <translation>%1 delay</translation>
    </message>
    <message>
        <source>%1 相位</source>
        <translation>%1 phase</translation>
    </message>
    <message>
        <source>距离</source>
        <translation>Dist.</translation>
    </message>
    <message>
        <source>%1 距离</source>
        <translation>%1 distance</translation>
    </message>
    <message>
        <source>按距离</source>
        <translation>By distance</translation>
    </message>
    <message>
        <source>填入每个扬声器到听音位置的距离，留空的输出不改；温度</source>
        <translation>Each speaker&apos;s distance to the listening position (blank: unchanged); temperature</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>计算</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>请填入温度</source>
        <translation>Enter the temperature</translation>
    </message>
    <message>
        <source>温度不是数字</source>
        <translation>Temperature is not a number</translation>
    </message>
    <message>
        <source>温度应在 %1 到 %2 °C 之间</source>
        <translation>Temperature must be between %1 and %2 °C</translation>
    </message>
    <message>
        <source>%1 的距离不是数字</source>
        <translation>Distance is not a number: %1</translation>
    </message>
    <message>
        <source>%1 的距离应在 0 到 %2 cm 之间</source>
        <translation>Distance must be between 0 and %2 cm: %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>请先填入扬声器的距离</source>
        <translation>Enter the speakers&apos; distances first</translation>
    </message>
    <message>
        <source>%1 的延时超出 20 ms，已限制为 20 ms</source>
        <translation>Delay over 20 ms, limited to 20 ms: %1</translation>
    </message>
</context>
<context>
    <name>quorin::DeviceDialog</name>
    <message>
        <source>设备</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>正在搜索放大器…</source>
        <translation>Searching for amplifiers…</translation>
    </message>
    <message>
        <source>请输入密码</source>
        <translation>Enter password</translation>
    </message>
    <message>
        <source>未找到放大器，请确认放大器已通电并在附近</source>
        <translation>No amplifier found. Make sure it is powered on and nearby</translation>
    </message>
    <message>
        <source>已连接，正在验证…</source>
        <translation>Connected, verifying…</translation>
    </message>
    <message>
        <source>连接失败，请重试</source>
        <translation>Connection failed. Please try again</translation>
    </message>
    <message>
        <source>请点选要连接的放大器</source>
        <translation>Tap the amplifier to connect to</translation>
    </message>
    <message>
        <source>放大器没有应答，请重试</source>
        <translation>The amplifier did not answer. Please try again</translation>
    </message>
    <message>
        <source>密码错误，%1秒后可重新连接</source>
        <translation>Wrong password. You can connect again in %1 s</translation>
    </message>
    <message>
        <source>正在连接 %1…</source>
        <translation>Connecting to %1…</translation>
    </message>
    <message>
        <source>密码错误，请重新输入！</source>
        <translation>Wrong password, please enter it again!</translation>
    </message>
    <message>
        <source>请输入放大器的连接密码</source>
        <translation>Enter the amplifier&apos;s connection password</translation>
    </message>
    <message>
        <source>正在验证密码…</source>
        <translation>Verifying password…</translation>
    </message>
</context>
<context>
    <name>quorin::EqualizerCurve</name>
    <message>
        <source>对齐后</source>
        <translation>Aligned</translation>
    </message>
    <message>
        <source>幅度和</source>
        <translation>Magnitude sum</translation>
    </message>
    <message>
        <source>合成</source>
        <translation>Sum</translation>
    </message>
</context>
<context>
    <name>quorin::EqualizerPage</name>
    <message>
        <source>频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>斜率</source>
        <translation>Slope</translation>
    </message>
    <message>
        <source>高通滤波器</source>
        <translation>High-pass</translation>
    </message>
    <message>
        <source>低通滤波器</source>
        <translation>Low-pass</translation>
    </message>
    <message>
        <source>%1 和 %2 的均衡、分频设置不同。
联动后两边相同：要把哪一边复制到另一边？</source>
        <translation>%1 and %2 have different EQ and crossover settings.
Linked, both sides are the same: which side should be copied to the other?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定复位？</source>
        <translation>Reset the EQ gains?</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>联动</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>静音 %1</source>
        <translation>Mute %1</translation>
    </message>
    <message>
        <source>独听</source>
        <translation>Solo</translation>
    </message>
    <message>
        <source>独听 %1</source>
        <translation>Solo %1</translation>
    </message>
</context>
<context>
    <name>quorin::FileFormats</name>
    <message>
        <source>文本文件</source>
        <translation>Text files</translation>
    </message>
</context>
<context>
    <name>quorin::FilePicker</name>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
</context>
<context>
    <name>quorin::FileResultText</name>
    <message>
        <source>音量</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>相位</source>
        <translation>Phase</translation>
    </message>
    <message>
        <source>频段开关</source>
        <translation>Band on/off</translation>
    </message>
    <message>
        <source>高通频率</source>
        <translation>High-pass frequency</translation>
    </message>
    <message>
        <source>高通斜率</source>
        <translation>High-pass slope</translation>
    </message>
    <message>
        <source>低通频率</source>
        <translation>Low-pass frequency</translation>
    </message>
    <message>
        <source>低通斜率</source>
        <translation>Low-pass slope</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>Q值</source>
        <translation>Q</translation>
    </message>
    <message>
        <source>频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>低音管理开关</source>
        <translation>Bass management on/off</translation>
    </message>
    <message>
        <source>低音中心频率</source>
        <translation>Bass centre frequency</translation>
    </message>
    <message>
        <source>低音增强</source>
        <translation>Bass boost</translation>
    </message>
    <message>
        <source>低音弹性</source>
        <translation>Bass punch</translation>
    </message>
    <message>
        <source>音源</source>
        <translation>Input source</translation>
    </message>
    <message>
        <source>总音量</source>
        <translation>Master volume</translation>
    </message>
    <message>
        <source>合并</source>
        <translation>Combiner</translation>
    </message>
    <message>
        <source>立体声/单声道</source>
        <translation>Stereo/Mono</translation>
    </message>
    <message>
        <source>高电平路由</source>
        <translation>High-level routing</translation>
    </message>
    <message>
        <source>高电平输入相位</source>
        <translation>High-level input phase</translation>
    </message>
    <message>
        <source>低电平路由</source>
        <translation>Low-level routing</translation>
    </message>
    <message>
        <source>低电平输入相位</source>
        <translation>Low-level input phase</translation>
    </message>
    <message>
        <source>数字路由</source>
        <translation>Digital routing</translation>
    </message>
    <message>
        <source>数字输入相位</source>
        <translation>Digital input phase</translation>
    </message>
    <message>
        <source>噪声门开关</source>
        <translation>Noise gate on/off</translation>
    </message>
    <message>
        <source>噪声门阈值</source>
        <translation>Noise gate threshold</translation>
    </message>
    <message>
        <source>噪声门时间</source>
        <translation>Noise gate time</translation>
    </message>
    <message>
        <source>模式标记</source>
        <translation>Mode flags</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>模式%1</source>
        <translation>Mode %1</translation>
    </message>
    <message>
        <source>输入%1</source>
        <translation>Input %1</translation>
    </message>
    <message>
        <source>频段%1</source>
        <translation>Band %1</translation>
    </message>
    <message>
        <source>%1%2</source>
        <extracomment>A value&apos;s name and the number of what it belongs to: &quot;噪声门阈值2&quot;.</extracomment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>%1，允许 %2</source>
        <translation>%1, allowed %2</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>无法打开文件</source>
        <translation>the file cannot be opened</translation>
    </message>
    <message>
        <source>不是预设文件</source>
        <translation>not a preset file</translation>
    </message>
    <message>
        <source>预设文件的格式版本不受支持</source>
        <translation>the preset file&apos;s format version is not supported</translation>
    </message>
    <message>
        <source>数值超出范围：%1</source>
        <translation>value out of range: %1</translation>
    </message>
    <message>
        <source>数值超出范围</source>
        <translation>value out of range</translation>
    </message>
    <message>
        <source>无法写入文件（请检查文件夹、写入权限和磁盘空间）</source>
        <translation>the file cannot be written (check the folder, write permission and disk space)</translation>
    </message>
    <message>
        <source>第%1行：%2</source>
        <translation>Line %1: %2</translation>
    </message>
    <message>
        <source>放大器没有这种滤波器（只有 PK、HP、LP）</source>
        <translation>the amplifier has no such filter (only PK, HP, LP)</translation>
    </message>
    <message>
        <source>高通、低通滤波器的 Q 只能是 0.707</source>
        <translation>high-pass and low-pass filters can only have Q 0.707</translation>
    </message>
    <message>
        <source>PK 滤波器比这个输出可用的频段多</source>
        <translation>more PK filters than this output has bands</translation>
    </message>
    <message>
        <source>只能有一个高通和一个低通滤波器</source>
        <translation>only one high-pass and one low-pass filter are allowed</translation>
    </message>
    <message>
        <source>没有找到滤波器（不是均衡文件）</source>
        <translation>No filters found (not an EQ file)</translation>
    </message>
    <message>
        <source>无法读取</source>
        <translation>cannot be read</translation>
    </message>
    <message>
        <source>增益 %1 dB 在放大器的 %2 dB 步进上为 0 dB，这个滤波器不起作用，已略过</source>
        <translation>gain %1 dB is 0 dB on the amplifier&apos;s %2 dB steps: this filter has no effect and was left out</translation>
    </message>
    <message>
        <source>%1 %2%3 不在放大器的 %4%3 步进上，改为 %5%3</source>
        <translation>%1 %2%3 is not on the amplifier&apos;s %4%3 steps, changed to %5%3</translation>
    </message>
    <message>
        <source>%1 %2%3 超出范围，改为 %4%3</source>
        <translation>%1 %2%3 is out of range, changed to %4%3</translation>
    </message>
    <message>
        <source>无法判断逗号是分隔各列还是小数点：请用小数点写小数，或用分号、制表符分隔各列</source>
        <translation>the commas could separate the columns or mark decimals: write decimals with points, or separate the columns with semicolons or tabs</translation>
    </message>
    <message>
        <source>频率必须逐行增大</source>
        <translation>the frequencies must increase from line to line</translation>
    </message>
    <message>
        <source>测量数据少于 %1 行</source>
        <translation>the measurement has fewer than %1 lines</translation>
    </message>
    <message>
        <source>频率应在 1 Hz 到 100 kHz 之间，声压级应在 ±300 dB 之内</source>
        <translation>the frequency must be between 1 Hz and 100 kHz and the SPL within ±300 dB</translation>
    </message>
    <message>
        <source>应为频率和声压级两个数字</source>
        <translation>expected two numbers: frequency and SPL</translation>
    </message>
    <message>
        <source>目标曲线少于 %1 行</source>
        <translation>the target curve has fewer than %1 lines</translation>
    </message>
    <message>
        <source>频率应在 1 Hz 到 100 kHz 之间，电平应在 ±300 dB 之内</source>
        <translation>the frequency must be between 1 Hz and 100 kHz and the level within ±300 dB</translation>
    </message>
    <message>
        <source>应为频率和电平（dB）两个数字</source>
        <translation>expected two numbers: frequency and level (dB)</translation>
    </message>
    <message>
        <source>没有测量，请先用“加载测量”加载这个输出的测量</source>
        <translation>No measurement: first load this output&apos;s measurement with “Load measurement”</translation>
    </message>
    <message>
        <source>测量只覆盖 %1–%2 Hz，不到匹配范围 %3–%4 Hz。请缩小匹配范围，或加载覆盖更宽的测量</source>
        <translation>The measurement covers only %1–%2 Hz, less than the match range %3–%4 Hz. Narrow the match range or load a measurement that covers more</translation>
    </message>
    <message>
        <source>目标曲线在匹配范围内没有数值</source>
        <translation>The target curve has no values within the match range</translation>
    </message>
    <message>
        <source>这个输出没有可用的频段</source>
        <translation>This output has no bands available</translation>
    </message>
    <message>
        <source>匹配范围 %1–%2 Hz 内没有整数频率，而频段的频率都是整数 Hz。请加宽匹配范围</source>
        <translation>The match range %1–%2 Hz holds no whole Hz, and every band&apos;s frequency is a whole Hz. Widen the match range</translation>
    </message>
    <message>
        <source>匹配范围 %1–%2 Hz 太窄，计算点不够定出一个频段的频率、增益和 Q。请加宽匹配范围</source>
        <translation>The match range %1–%2 Hz is too narrow: it holds too few points to set a band&apos;s frequency, gain and Q. Widen the match range</translation>
    </message>
    <message>
        <source>无法计算</source>
        <translation>Cannot be computed</translation>
    </message>
    <message>
        <source>匹配范围 %1–%2 Hz 应在 20–20000 Hz 之内，且下限低于上限</source>
        <translation>The match range %1–%2 Hz must lie within 20–20000 Hz, its low end below its high end</translation>
    </message>
    <message>
        <source>单段最大提升 %1 dB 应在 0–10 dB 之间</source>
        <translation>The boost per band of %1 dB must lie within 0–10 dB</translation>
    </message>
    <message>
        <source>单段最大衰减 %1 dB 应在 -30–0 dB 之间</source>
        <translation>The cut per band of %1 dB must lie within -30–0 dB</translation>
    </message>
    <message>
        <source>总提升 %1 dB 应在 0–10 dB 之间</source>
        <translation>The total boost of %1 dB must lie within 0–10 dB</translation>
    </message>
    <message>
        <source>Q %1–%2 应在 0.1–10 之间，下限不高于上限，且含一个十分之一步的 Q</source>
        <translation>Q %1–%2 must lie within 0.1–10, its low end not above its high end, and hold a Q in tenths</translation>
    </message>
    <message>
        <source>频段数 %1 应在 1–%2 之间（这个输出可用的频段数）</source>
        <translation>The number of bands, %1, must lie within 1–%2 (the bands this output has)</translation>
    </message>
</context>
<context>
    <name>quorin::HistoryControls</name>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>撤销：%1</source>
        <translation>Undo: %1</translation>
    </message>
    <message>
        <source>重做：%1</source>
        <translation>Redo: %1</translation>
    </message>
</context>
<context>
    <name>quorin::ImportDialog</name>
    <message>
        <source>放大器没有收到任何数据</source>
        <translation>the amplifier received nothing</translation>
    </message>
    <message>
        <source>放大器只收到了模式1</source>
        <translation>the amplifier received only Mode 1</translation>
    </message>
    <message>
        <source>放大器只收到了模式1–%1</source>
        <translation>the amplifier received only Modes 1–%1</translation>
    </message>
    <message>
        <source>放大器收到了模式1–6，没有收到全局设置</source>
        <translation>the amplifier received Modes 1–6 but not the global settings</translation>
    </message>
    <message>
        <source>正在导入</source>
        <translation>Importing</translation>
    </message>
    <message>
        <source>导入失败：%1</source>
        <translation>Import failed: %1</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>导入已中断：%1</source>
        <translation>Import interrupted: %1</translation>
    </message>
</context>
<context>
    <name>quorin::InitDialog</name>
    <message>
        <source>正在初始化</source>
        <translation>Initializing</translation>
    </message>
    <message>
        <source>连接已断开，参数没有载入完整</source>
        <translation>The connection was lost before all parameters were loaded</translation>
    </message>
</context>
<context>
    <name>quorin::InputOutputPage</name>
    <message>
        <source>高电平</source>
        <translation>High-level</translation>
    </message>
    <message>
        <source>合频</source>
        <translation>Summed</translation>
    </message>
    <message>
        <source>低电平</source>
        <translation>Low-level</translation>
    </message>
    <message>
        <source>光纤</source>
        <translation>Optical</translation>
    </message>
    <message>
        <source>同轴</source>
        <translation>Coaxial</translation>
    </message>
    <message>
        <source>WiFi配对</source>
        <translation>WiFi pairing</translation>
    </message>
    <message>
        <source>WiFi网络</source>
        <translation>WiFi network</translation>
    </message>
    <message>
        <source>WiFi直连</source>
        <translation>WiFi Direct</translation>
    </message>
    <message>
        <source>高电平路由</source>
        <translation>High-level routing</translation>
    </message>
    <message>
        <source>低电平路由</source>
        <translation>Low-level routing</translation>
    </message>
    <message>
        <source>数字路由</source>
        <translation>Digital routing</translation>
    </message>
    <message>
        <source>混频</source>
        <translation>Frequency mix</translation>
    </message>
    <message>
        <source>输入</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>总音量</source>
        <translation>Master volume</translation>
    </message>
    <message>
        <source>噪声门</source>
        <translation>Noise gate</translation>
    </message>
    <message>
        <source>噪声门阈值</source>
        <translation>Noise gate threshold</translation>
    </message>
    <message>
        <source>噪声门时间</source>
        <translation>Noise gate time</translation>
    </message>
    <message>
        <source>从模式</source>
        <translation>Follower mode</translation>
    </message>
    <message>
        <source>混频开关</source>
        <translation>Frequency mix on/off</translation>
    </message>
</context>
<context>
    <name>quorin::MyHomePage</name>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>写入DSP</source>
        <translation>Write to DSP</translation>
    </message>
    <message>
        <source>有尚未写入DSP的修改</source>
        <translation>Changes not yet written to the DSP</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>蓝牙不可用，请打开蓝牙</source>
        <translation>Bluetooth is unavailable. Please turn Bluetooth on</translation>
    </message>
    <message>
        <source>蓝牙不可用，请打开蓝牙后重试</source>
        <translation>Bluetooth is unavailable. Please turn Bluetooth on and try again</translation>
    </message>
    <message>
        <source>输入/输出</source>
        <translation>Routing</translation>
    </message>
    <message>
        <source>低音管理</source>
        <translation>Bass</translation>
    </message>
    <message>
        <source>EQ分频</source>
        <translation>EQ</translation>
    </message>
    <message>
        <source>延时/相位</source>
        <translation>Delay/Phase</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>quorin::PasswordField</name>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>quorin::QuorinApp</name>
    <message>
        <source>正在导入，现在关闭会让放大器只收到文件的一部分。
要等导入完成后再关闭吗？</source>
        <translation>An import is running: closing now leaves the amplifier with only part of the file.
Wait for the import to finish before closing?</translation>
    </message>
    <message>
        <source>等导入完成后关闭</source>
        <translation>Close after the import</translation>
    </message>
    <message>
        <source>停止导入并关闭</source>
        <translation>Stop import and close</translation>
    </message>
</context>
<context>
    <name>quorin::RoundedCheckButton</name>
    <message>
        <source>开</source>
        <translation>On</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
</context>
<context>
    <name>quorin::RouteCloseButton</name>
    <message>
        <source>关闭</source>
        <translation>Remove</translation>
    </message>
</context>
<context>
    <name>quorin::RouteFragment</name>
    <message>
        <source>输出</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>输入</source>
        <translation>Input</translation>
    </message>
</context>
<context>
    <name>quorin::RoutePhaseSwitch</name>
    <message>
        <source>反相</source>
        <translation>180°</translation>
    </message>
    <message>
        <source>正相</source>
        <translation>0°</translation>
    </message>
</context>
<context>
    <name>quorin::TuningFileBar</name>
    <message>
        <source>文本文件 (*.txt *.csv *.frd);;所有文件 (*)</source>
        <translation>Text files (*.txt *.csv *.frd);;All files (*)</translation>
    </message>
    <message>
        <source>……另有 %1 处</source>
        <translation>…and %1 more</translation>
    </message>
    <message>
        <source>不平滑</source>
        <translation>No smoothing</translation>
    </message>
    <message>
        <source>1/12 倍频程</source>
        <translation>1/12 octave</translation>
    </message>
    <message>
        <source>1/6 倍频程</source>
        <translation>1/6 octave</translation>
    </message>
    <message>
        <source>1/3 倍频程</source>
        <translation>1/3 octave</translation>
    </message>
    <message>
        <source>导入EQ</source>
        <translation>Import EQ</translation>
    </message>
    <message>
        <source>导出EQ</source>
        <translation>Export EQ</translation>
    </message>
    <message>
        <source>加载测量</source>
        <translation>Load measurement</translation>
    </message>
    <message>
        <source>清除测量</source>
        <translation>Clear measurement</translation>
    </message>
    <message>
        <source>自动EQ…</source>
        <translation>Auto EQ…</translation>
    </message>
    <message>
        <source>平滑</source>
        <translation>Smoothing</translation>
    </message>
    <message>
        <source>测量平均的平滑</source>
        <translation>Smoothing of the measurement average</translation>
    </message>
    <message>
        <source>不能导入 %1：无法打开文件</source>
        <translation>Cannot import %1: the file cannot be opened</translation>
    </message>
    <message>
        <source>不能导入 %1，没有改动任何数值：
%2</source>
        <translation>Cannot import %1; no value was changed:
%2</translation>
    </message>
    <message>
        <source>已导入 %1 到 %2</source>
        <translation>Imported %1 to %2</translation>
    </message>
    <message>
        <source>已导入 %1 到 %2，有数值按放大器的范围和步进作了调整：
%3</source>
        <translation>Imported %1 to %2; some values were adjusted to the amplifier&apos;s ranges and steps:
%3</translation>
    </message>
    <message>
        <source>文本文件 (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>导出失败：无法写入文件（请检查文件夹、写入权限和磁盘空间）</source>
        <translation>Export failed: the file cannot be written (check the folder, write permission and disk space)</translation>
    </message>
    <message>
        <source>已导出 %1</source>
        <translation>Exported %1</translation>
    </message>
    <message>
        <source>所选的 %1 个文件都没有加载，原来的测量不变</source>
        <translation>None of the %1 files selected was loaded; the previous measurement is unchanged</translation>
    </message>
    <message>
        <source>不能加载 %1：无法打开文件</source>
        <translation>Cannot load %1: the file cannot be opened</translation>
    </message>
    <message>
        <source>不能加载 %1：%2</source>
        <translation>Cannot load %1: %2</translation>
    </message>
    <message>
        <source>已加载 %1 的测量 %2</source>
        <translation>Loaded measurement %2 for %1</translation>
    </message>
    <message>
        <source>已加载 %1 的 %2 个测量位置（%3），显示功率平均</source>
        <translation>Loaded %2 measurement positions for %1 (%3), showing their power average</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>quorin::home::ActionName</name>
    <message>
        <source>导入</source>
        <translation>importing</translation>
    </message>
    <message>
        <source>切换模式</source>
        <translation>switching modes</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>disconnecting</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>closing</translation>
    </message>
</context>
<context>
    <name>quorin::home::ModeSelector</name>
    <message>
        <source>模式%1</source>
        <translation>Mode %1</translation>
    </message>
</context>
<context>
    <name>quorin::home::PresetActions</name>
    <message>
        <source>……（共%1处）</source>
        <translation>… (%1 in all)</translation>
    </message>
    <message>
        <source>%1 中有%2个数值不在放大器的 0.25 dB 步进上，已改为最近的步进：
%3</source>
        <translation>%1 has %2 values between the amplifier&apos;s 0.25 dB steps; they were moved to the nearest step:
%3</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 中有放大器不能使用的数值：
%2
可以离线查看和修改，改正之前不能发送到放大器。</source>
        <translation>%1 holds a value the amplifier cannot use:
%2
You can view and edit it offline; it cannot be sent to the amplifier until it is corrected.</translation>
    </message>
    <message>
        <source>不能导入 %1：%2</source>
        <translation>Cannot import %1: %2</translation>
    </message>
    <message>
        <source>离线修改仍保留在程序中，没有发送到放大器</source>
        <translation>The offline changes stay in the program; they were not sent to the amplifier</translation>
    </message>
    <message>
        <source>程序中有离线修改，放大器还没有收到。
它们的均衡频段数与这台放大器不同，不能发送到放大器。</source>
        <translation>The program holds offline changes the amplifier has not received.
Their number of EQ bands differs from this amplifier&apos;s, so they cannot be sent to it.</translation>
    </message>
    <message>
        <source>程序中有离线修改，放大器还没有收到。
其中有放大器不能使用的数值（%1），不能发送到放大器。</source>
        <translation>The program holds offline changes the amplifier has not received.
They hold a value the amplifier cannot use (%1), so they cannot be sent to it.</translation>
    </message>
    <message>
        <source>程序中有离线修改，放大器还没有收到。
要把它们发送到放大器，还是载入放大器现有的参数？</source>
        <translation>The program holds offline changes the amplifier has not received.
Send them to the amplifier, or load the amplifier&apos;s parameters?</translation>
    </message>
    <message>
        <source>发送到放大器</source>
        <translation>Send to amplifier</translation>
    </message>
    <message>
        <source>放大器的静音在断线期间被改过，已保留放大器现有的静音</source>
        <translation>The amplifier&apos;s mutes were changed while the link was down; they were kept as they are</translation>
    </message>
    <message>
        <source>已载入放大器的参数</source>
        <translation>Loaded the amplifier&apos;s parameters</translation>
    </message>
    <message>
        <source>载入放大器参数</source>
        <translation>Load amplifier parameters</translation>
    </message>
    <message>
        <source>保存到文件后载入放大器参数</source>
        <translation>Save to file, then load amplifier</translation>
    </message>
    <message>
        <source>放弃离线修改</source>
        <translation>Discard offline changes</translation>
    </message>
    <message>
        <source>取消连接</source>
        <translation>Cancel connection</translation>
    </message>
    <message>
        <source>不能发送离线修改：%1</source>
        <translation>Cannot send the offline changes: %1</translation>
    </message>
    <message>
        <source>离线修改已发送到放大器</source>
        <translation>Offline changes sent to the amplifier</translation>
    </message>
    <message>
        <source>放大器要求重新输入密码，请重新连接</source>
        <translation>The amplifier asks for the password again. Please connect again</translation>
    </message>
    <message>
        <source>有尚未保存到文件的离线修改（没有发送到放大器）。
%1前要先把它们保存到文件吗？</source>
        <translation>There are offline changes not yet saved to a file (not sent to the amplifier).
Save them to a file before %1?</translation>
    </message>
    <message>
        <source>保存到文件</source>
        <translation>Save to file</translation>
    </message>
    <message>
        <source>放弃修改</source>
        <translation>Discard changes</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存预设文件</source>
        <translation>Save preset file</translation>
    </message>
    <message>
        <source>保存失败：%1</source>
        <translation>Saving failed: %1</translation>
    </message>
    <message>
        <source>不是同一机型，不能导入！</source>
        <translation>Not the same model: cannot import!</translation>
    </message>
    <message>
        <source>%1有尚未写入DSP的修改，导入的文件会替换它们。
导入前要先把它们保存到文件吗？</source>
        <translation>%1 has changes not yet written to the DSP, which the imported file will replace.
Save them to a file before importing?</translation>
    </message>
    <message>
        <source>已载入 %1</source>
        <translation>Loaded %1</translation>
    </message>
    <message>
        <source>已导入 %1</source>
        <translation>Imported %1</translation>
    </message>
    <message>
        <source>%1
连接已断开，程序中的参数作为离线修改保留。</source>
        <translation>%1
The connection was lost; the program keeps its parameters as offline changes.</translation>
    </message>
    <message>
        <source>%1
已重新读取放大器的参数，各页面显示的是放大器现有的参数。</source>
        <translation>%1
The amplifier&apos;s parameters were read again: every page shows what the amplifier holds.</translation>
    </message>
    <message>
        <source>已导出 %1（含尚未写入DSP的修改）</source>
        <translation>Exported %1 (with changes not yet written to the DSP)</translation>
    </message>
    <message>
        <source>已导出 %1</source>
        <translation>Exported %1</translation>
    </message>
</context>
<context>
    <name>quorin::home::UnsavedChanges</name>
    <message>
        <source>选择模式：</source>
        <translation>Choose a mode:</translation>
    </message>
    <message>
        <source>%1已保存，未连接放大器，没有写入DSP</source>
        <translation>%1 saved. No amplifier is connected: nothing was written to the DSP</translation>
    </message>
    <message>
        <source>已写入%1</source>
        <translation>Written to %1</translation>
    </message>
    <message>
        <source>连接已断开，%1没有写入DSP</source>
        <translation>The connection was lost: %1 was not written to the DSP</translation>
    </message>
    <message>
        <source>%1有尚未写入DSP的修改。
%2前要先写入%1吗？</source>
        <translation>%1 has changes not yet written to the DSP.
Write them to %1 before %2?</translation>
    </message>
    <message>
        <source>写入%1</source>
        <translation>Write to %1</translation>
    </message>
    <message>
        <source>放弃修改</source>
        <translation>Discard changes</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
